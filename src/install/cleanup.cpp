/*
 * Removes add-on files and folders from the game folder and decides whether d912pxy is to be
 * extracted again. An uninstall runs the common cleanup first and then drops the whole addons
 * folder. The d912pxy folders are spared by an ordinary cleanup, because the reinstall question
 * relies on finding the earlier copy there.
 */
#include "install/cleanup.h"

#include "install/file_ops.h"
#include "install/placement.h"
#include "platform/platform.h"
#include "state/file_basics.h"
#include "state/md5.h"

namespace tervalis {

void cleanupFiles(AppState& state) {
    appendLog(state, "开始清理文件");
    // Each name is tried in each folder, whichever of them the file was once put in.
    for (const char* name : kCleanupFiles) {
        for (const char* folder : kCleanupFolders) {
            deleteFile(state, gamePath(state, std::string(folder) + "\\" + name));
        }
    }
    platform::pause(1000);
    for (const char* folder : kCleanupTrees) {
        deleteTree(state, gamePath(state, folder));
    }
    // Read from the state, so the flag must be set before uninstallPlugins is called; that
    // function does not set it.
    if (state.uninstalling) {
        for (const char* folder : kD912pxyTrees) {
            deleteTree(state, gamePath(state, folder));
        }
    }
}

void uninstallPlugins(AppState& state) {
    cleanupFiles(state);
    deleteTree(state, gamePath(state, "\\addons"));
}

bool confirmD912pxyReinstall(AppState& state, const Release& release) {
    // With arcdps selected d912pxy lives under addons, otherwise directly in the game folder, so
    // the selection decides which DLL is looked for.
    const std::string probe = state.plugins[kArcdps].selected
                                  ? gamePath(state, "\\addons\\d912pxy\\dll\\release\\d3d9.dll")
                                  : gamePath(state, "\\d912pxy\\dll\\release\\d3d9.dll");
    if (!platform::pathExists(probe)) {
        return true;
    }
    // Only a copy with the release's own MD5 leads to the question; a different one is replaced
    // without asking.
    if (!md5Matches(probe, release.d912pxyMd5)) {
        deleteTree(state, gamePath(state, "\\d912pxy"));
        return true;
    }
    appendLog(state, "发现已存在的同版本D912PXY插件");
    const bool reinstall = platform::askYesNo(
        "是否重装D912PXY插件?",
        "发现已存在的同版本D912PXY插件文件夹,是否卸载重装?\r\n选是-删除所有dx12插件文件\r\n选否-"
        "保留所有dx12插件文件\r\n此选项作用是避免更新其他插件时重复安装此插件\r\n造成进入游戏后没"
        "必要的重新预加载游戏模型");
    if (!reinstall) {
        return false;
    }
    // A yes clears both possible places, not just the one that was probed.
    deleteTree(state, gamePath(state, "\\d912pxy"));
    deleteTree(state, gamePath(state, "\\addons\\d912pxy"));
    return true;
}

}  // namespace tervalis
