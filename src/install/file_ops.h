#pragma once

#include <string>

#include "state/app_state.h"

namespace tervalis {

// Creates every missing folder along the path, outermost first; stops at the
// first folder that cannot be created. Silent.
void createDirectories(const std::string& path);
// Deletes everything beneath the folder, then the folder. False only when the
// folder cannot be listed (an empty path included). A link (or junction) is
// removed, never followed.
bool deleteTree(AppState& state, const std::string& folder);
// Deletes an existing file and logs "删除<path>成功" or "删除<path>失败".
// False only when an existing file could not be deleted.
bool deleteFile(AppState& state, const std::string& path);
// Renames only when `from` exists and `to` does not. Silent.
void renameFile(const std::string& from, const std::string& to);
// Copies when `from` exists, never over an existing `to`. Silent.
void copyFile(const std::string& from, const std::string& to);

}  // namespace tervalis
