#include "install/cleanup.h"

#include <array>

#include "install/file_ops.h"
#include "platform/platform.h"
#include "state/file_basics.h"
#include "state/md5.h"

namespace tervalis {

namespace {

constexpr std::array<const char*, 39> kCleanupFiles = {
    "d3d9.dll",
    "d3d9.dll.md5sum",
    "d3d9_arcdps_buildtemplates.dll",
    "d3d9_arcdps_extras.dll",
    "d3d9_arcdps_mechanicschs.dll",
    "d3d9_arcdps_mechanics.dll",
    "d3d9_arcdps_buildpad.dll",
    "d3d9_arcdps_sytool.dll",
    "d3d9_arcdps_ct.dll",
    "d3d9_arcdps_noex.dll",
    "d3d9_chainload.dll",
    "d3d9_chainload_noex.dll",
    "d3d9_arcdps_tablechs.dll",
    "d3d9_arcdps_table.dll",
    "d3d9_arcdps_sct.dll",
    "arcdps_healing_stats.dll",
    "ReShade64.dll",
    "ReShade.ini",
    "DefaultPreset.ini",
    "d3d9_mchain.dll",
    "SweetFX readme.txt",
    "SweetFX_preset.txt",
    "SweetFX_settings.txt",
    "dxgi.dll",
    "d3d9_ReShade641.zip",
    "d3d9_arcdps_MountTool.dll",
    "d3d9_arcdps_SY_CN_Tool.dll",
    "d912pxy.dll",
    "SweetFX.zip",
    "ReShade.fx",
    "Sweet.fx",
    "dxgi.log",
    "d3d9_mchain.log",
    "ReShade64.log",
    "log.log",
    "gw2addon_arcdps.dll",
    "addonLoader.dll",
    "d3d11.dll",
    "gw2addon_ReShade64.dll",
};

constexpr std::array<const char*, 3> kCleanupFolders = {"\\bin64", "", "\\addons\\arcdps"};

constexpr std::array<const char*, 6> kAddonFolders = {
    "\\addons\\d3d9_wrapper", "\\addons\\ReShade64", "\\SweetFX",
    "\\bin64\\SweetFX",       "\\reshade-shaders",   "\\bin64\\reshade-shaders",
};

}  // namespace

void cleanupFiles(AppState& state) {
    appendLog(state, "开始清理文件");
    for (const char* name : kCleanupFiles) {
        for (const char* folder : kCleanupFolders) {
            deleteFile(state, gamePath(state, std::string(folder) + "\\" + name));
        }
    }
    platform::pause(1000);
    for (const char* folder : kAddonFolders) {
        deleteTree(state, gamePath(state, folder));
    }
    if (state.uninstalling) {
        deleteTree(state, gamePath(state, "\\d912pxy"));
        deleteTree(state, gamePath(state, "\\addons\\d912pxy"));
    }
}

void uninstallPlugins(AppState& state) {
    cleanupFiles(state);
    deleteTree(state, gamePath(state, "\\addons"));
}

bool confirmD912pxyReinstall(AppState& state) {
    const std::string probe = state.plugins[kArcdps].selected
                                  ? gamePath(state, "\\addons\\d912pxy\\dll\\release\\d3d9.dll")
                                  : gamePath(state, "\\d912pxy\\dll\\release\\d3d9.dll");
    if (!platform::pathExists(probe)) {
        return true;
    }
    if (!md5Matches(probe, state.get(state.d912pxyMd5))) {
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
    deleteTree(state, gamePath(state, "\\d912pxy"));
    deleteTree(state, gamePath(state, "\\addons\\d912pxy"));
    return true;
}

}  // namespace tervalis
