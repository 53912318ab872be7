#pragma once

#include <string>

#include "state/app_state.h"

namespace tervalis {

// Deletes everything beneath the folder, then the folder. False only when the
// folder cannot be listed (an empty path included). A link (or junction) is
// removed, never followed.
bool deleteTree(AppState& state, const std::string& folder);
// Renames only when `from` exists and `to` does not. Silent.
void renameFile(AppState& state, const std::string& from, const std::string& to);
// Copies when `from` exists, never over an existing `to`, under a temporary
// name first. Silent.
void copyFile(AppState& state, const std::string& from, const std::string& to);

}  // namespace tervalis
