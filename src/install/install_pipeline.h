#pragma once

#include <functional>
#include <string>

#include "install/install_result.h"
#include "state/app_state.h"

namespace tervalis {

// The normal and the troubleshooting install, from the cleanup to the removal
// of the temporary folders, from the run's release. They run on the install flow's thread once
// every package is in order, and report each item through the log and the result.
InstallResult installPlugins(AppState& state, const Release& release);
InstallResult installPluginsTroubleshoot(AppState& state, const Release& release);

// Extracts a row's package as extractZip does, provided it is still the file
// this run's download verified: held open from the check to the end of the
// extraction (on Windows no one can replace it meanwhile), digested again when
// it is another file or was written since, and judged once more when the
// extraction is over. One that no longer matches fails with the line of a
// download that failed its check. A package the run did not verify, or a file
// other than the row's package, is extracted as it is.
bool extractPackage(AppState& state, const Release& release, const PluginEntry& row,
                    const std::string& archive, const std::string& target);
// The row's package from the cache folder.
bool extractPackage(AppState& state, const Release& release, const PluginEntry& row,
                    const std::string& target);
// False when a file it had to replace could not be deleted.
bool deployConfigFiles(AppState& state);
// Up to 20 attempts: found at once, or the action then a 100 ms pause.
bool waitForFile(const std::string& path, const std::function<void()>& action = {});
// Waits for `to`, renaming `from` to it in each attempt while `from` is there.
bool waitForRenamedFile(AppState& state, const std::string& from, const std::string& to);
// False when the launcher package could not be extracted.
bool installLauncherD3d9(AppState& state, const Release& release);
// The closing check of an item: its line and a progress step when it passed,
// its failure line and one more failed item when it did not. An item passes
// only when its key file is there and none of its extractions and deletions
// failed: a key file left from an earlier install proves nothing.
void reportCheck(AppState& state, InstallResult& result, bool passed, const std::string& item,
                 const std::string& passedLine, const std::string& failedLine);
// reportCheck with "安装完成" / "安装失败!请重试" after the row's display name.
void reportItem(AppState& state, InstallResult& result, bool found, const PluginEntry& row);
// The last step of both installs: "删除临时目录" and the two temporary folders.
void removeTemporaryFolders(AppState& state);

}  // namespace tervalis
