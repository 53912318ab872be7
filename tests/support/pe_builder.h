#pragma once

#include <string>

namespace tervalis::test {

// A minimal PE32+ DLL image whose version resource carries the product version
// in the string table of language 0x0409, code page 1200 (as linkers write it).
// An empty version gives a resource without a translation table.
std::string peWithProductVersion(const std::string& productVersion);

}  // namespace tervalis::test
