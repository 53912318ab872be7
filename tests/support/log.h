#pragma once

#include <string>

#include "state/app_state.h"

namespace tervalis::test {

// The log without the line every fresh state starts with.
std::string logAfterConstruction(const AppState& state);

}  // namespace tervalis::test
