#pragma once

#include <string>

#include "state/app_state.h"

namespace tervalis {

// The two file helpers every layer above needs: the settings and the lock make
// the cache folder, the download run and the install delete with a log line.

// Creates every missing folder along the path, outermost first; stops at the
// first folder that cannot be created. Silent.
void createDirectories(const std::string& path);
// The same inside the game folder during a run: each new folder is recorded in
// the run's journal first.
void createDirectories(AppState& state, const std::string& path);
// Deletes an existing file and logs "删除<path>成功" or "删除<path>失败".
// False only when an existing file could not be deleted.
bool deleteFile(AppState& state, const std::string& path);

}  // namespace tervalis
