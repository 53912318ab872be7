#pragma once

#include <string>

#include "state/app_state.h"

namespace tervalis {

// A row's key file beneath an install folder given as a relative path.
std::string keyFilePath(const AppState& state, const std::string& folder, const PluginEntry& row);

}  // namespace tervalis
