#pragma once

#include <functional>
#include <string>

#include "state/app_state.h"

namespace tervalis {

// Thread bodies started by the download manager once every package is in order.
void installPlugins(AppState& state);
void installPluginsTroubleshoot(AppState& state);

// False when a file it had to replace could not be deleted.
bool deployConfigFiles(AppState& state);
// Up to 20 attempts: found at once, or the action then a 100 ms pause.
bool waitForFile(const std::string& path, const std::function<void()>& action = {});
// Waits for `to`, renaming `from` to it in each attempt while `from` is there.
bool waitForRenamedFile(const std::string& from, const std::string& to);
// False when the launcher package could not be extracted.
bool installLauncherD3d9(AppState& state);
// The closing check of an item: its line and a progress step when it passed,
// its failure line and one more failed item when it did not. An item passes
// only when its key file is there and none of its extractions and deletions
// failed: a key file left from an earlier install proves nothing.
void reportCheck(AppState& state, bool passed, const std::string& passedLine,
                 const std::string& failedLine, int& failedItems);
// reportCheck with "安装完成" / "安装失败!请重试" after the row's display name.
void reportItem(AppState& state, bool found, const PluginEntry& row, int& failedItems);
// Removes the temporary folders, reports success or the failure count, clears busy.
void reportInstallResult(AppState& state, int failedItems);

}  // namespace tervalis
