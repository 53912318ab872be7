#pragma once

#include <string>

#include "state/app_state.h"

namespace tervalis {

// Extracts every entry of the archive beneath `target` (which must exist), in
// archive order. A missing archive, an unreadable archive or a failing entry
// shows a box, logs a line and gives false; the current folder is the game
// folder afterwards on every path.
bool extractZip(AppState& state, const std::string& archive, const std::string& target);

}  // namespace tervalis
