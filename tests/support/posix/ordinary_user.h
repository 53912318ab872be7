#pragma once

#include <optional>
#include <string>

namespace tervalis::test {

// Root writes through read-only modes, so a test running as root hands `folder`
// (and everything in it) to the user nobody and runs the program as nobody.
// The words to put before the program's name (none for a test that is an
// ordinary user already), or nothing when the switch cannot be made here.
std::optional<std::string> asOrdinaryUser(const std::string& folder);

}  // namespace tervalis::test
