#pragma once

#include <string>

#include "state/app_state.h"
#include "state/file_basics.h"

namespace tervalis {

// Deletes everything beneath the folder, then the folder. False only when the
// folder cannot be listed (an empty path included). A link (or junction) is
// removed, never followed.
bool deleteTree(const RunContext& run, const std::string& folder);
// Renames only when `from` exists and `to` does not, a link counting as there
// even when it leads nowhere; a link is renamed itself, never followed. Silent;
// false when nothing was renamed.
bool renameFile(const RunContext& run, const std::string& from, const std::string& to);
// Copies when `from` exists, never over an existing `to`, under a temporary
// name first. Silent.
void copyFile(const RunContext& run, const std::string& from, const std::string& to);

}  // namespace tervalis
