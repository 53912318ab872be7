#include "install/graphics_addons.h"

#include <array>

#include "install/cleanup.h"
#include "install/file_ops.h"
#include "install/install_paths.h"
#include "install/install_pipeline.h"
#include "install/zip_extract.h"
#include "platform/platform.h"
#include "state/file_basics.h"

namespace tervalis {

namespace {

constexpr const char* kReshadeFolder = "\\addons\\ReShade64";
constexpr const char* kReshadeExtractFailed = "解压ReShade64.zip失败! 请重试!";
constexpr const char* kD912pxyExtractFailed = "解压d912pxy.zip失败! 请重试!";

const char* profileSource(std::int32_t profile) {
    switch (profile) {
        case 0:
            return "\\addons\\peizi\\4_16_config.ini";
        case 1:
            return "\\addons\\peizi\\8_16_config.ini";
        case 2:
            return "\\addons\\peizi\\low_config.ini";
        default:
            return nullptr;
    }
}

void copyProfile(AppState& state, const std::string& target) {
    if (const char* source = profileSource(state.d912pxyProfile)) {
        copyFile(state, gamePath(state, source), target);
    }
}

// The files a stand-alone add-on replaces in the game's loading chain; false
// when one of them stays.
bool deleteLoaderChain(AppState& state) {
    bool deleted = true;
    for (const char* file :
         {"\\d3d9.dll", "\\dxgi.dll", "\\d3d11.dll", "\\bin64\\d3d9.dll", "\\addonLoader.dll"}) {
        deleted = deleteFile(state, gamePath(state, file)) && deleted;
    }
    return deleted;
}

void checkD912pxyConfig(AppState& state, const std::string& config, InstallResult& result) {
    if (platform::pathExists(config)) {
        appendLog(state, "D912PXY帧率插件配置文件已安装");
    } else {
        // Retrying cannot help while the saved profile names no profile file.
        appendLog(state, profileSource(state.d912pxyProfile) != nullptr
                             ? "D912PXY帧率插件配置文件未安装,请重试"
                             : "D912PXY帧率插件配置文件未安装:保存的配置档位不是4+16G、8+16G、"
                               "低配置中的一个,请在主界面选择其中一个档位后重新安装");
        result.fail(state.plugins[kD912pxy].displayName);
    }
}

void reportD912pxy(AppState& state, bool present, InstallResult& result) {
    reportCheck(state, result, present, state.plugins[kD912pxy].displayName,
                "D912PXY帧率插件已安装", "D912PXY帧率插件未安装,请重试");
}

void installD912pxyAsAddon(AppState& state, InstallResult& result) {
    deleteTree(state, gamePath(state, "\\d912pxy"));
    bool extracted = true;
    if (confirmD912pxyReinstall(state)) {
        extracted = extractZip(state, packagePath(state, state.plugins[kD912pxy]),
                               gamePath(state, "\\addons"));
    }
    if (!extracted) {
        appendLog(state, kD912pxyExtractFailed);
        result.fail(state.plugins[kD912pxy].displayName);
    }
    platform::pause(200);
    const std::string config = gamePath(state, "\\addons\\d912pxy\\config.ini");
    copyProfile(state, config);
    const bool present =
        platform::pathExists(gamePath(state, "\\addons\\d912pxy\\gw2addon_d912pxy.dll"));
    platform::pause(100);
    checkD912pxyConfig(state, config, result);
    reportD912pxy(state, extracted && present, result);
}

void installD912pxyStandalone(AppState& state, InstallResult& result) {
    deleteTree(state, gamePath(state, "\\addons\\d912pxy"));
    bool done = deleteLoaderChain(state);
    if (confirmD912pxyReinstall(state)) {
        // The stand-alone placement opens the package by its fixed name.
        if (!extractZip(state, gamePath(state, "\\Installcache\\d912pxy.zip"), state.gameDir)) {
            appendLog(state, kD912pxyExtractFailed);
            result.fail(state.plugins[kD912pxy].displayName);
            done = false;
        }
        platform::pause(200);
    }
    const std::string config = gamePath(state, "\\d912pxy\\config.ini");
    copyProfile(state, config);
    platform::pause(100);
    checkD912pxyConfig(state, config, result);
    if (!state.overseasClient) {
        done = installLauncherD3d9(state) && done;
    }
    const std::string proxy = gamePath(state, "\\bin64\\d3d9.dll");
    copyFile(state, gamePath(state, "\\d912pxy\\dll\\release\\d3d9.dll"), proxy);
    platform::pause(100);
    reportD912pxy(state, done && platform::pathExists(proxy), result);
}

// ReShade as a loader add-on; its extraction failure counts only in DX11.
bool installReshadeAsAddon(AppState& state, bool countExtractFailure, InstallResult& result) {
    const std::string folder = gamePath(state, kReshadeFolder);
    createDirectories(state, folder);
    const bool extracted = extractZip(state, packagePath(state, state.plugins[kReshade]), folder);
    if (!extracted) {
        appendLog(state, kReshadeExtractFailed);
        if (countExtractFailure) {
            result.fail(state.plugins[kReshade].displayName);
        }
    }
    platform::pause(200);
    return extracted &&
           platform::pathExists(gamePath(state, "\\addons\\ReShade64\\gw2addon_ReShade64.dll"));
}

struct ReshadePlacement {
    const char* extractInto;  // relative; "" is the game folder
    int extractPause;
    const char* renameTo;
    int renamePause;
};

ReshadePlacement dx9StandalonePlacement(const AppState& state) {
    const bool launcher = !state.overseasClient;
    const bool d912pxy = state.plugins[kD912pxy].selected;
    if (!launcher) {
        return d912pxy ? ReshadePlacement{"", 400, "\\dxgi.dll", 200}
                       : ReshadePlacement{"\\bin64", 400, "\\bin64\\d3d9.dll", 200};
    }
    return d912pxy ? ReshadePlacement{"", 200, "\\dxgi.dll", 100}
                   : ReshadePlacement{"", 200, "\\d3d9.dll", 100};
}

bool installReshadeStandalone(AppState& state, const ReshadePlacement& placement,
                              InstallResult& result) {
    const std::string folder = gamePath(state, placement.extractInto);
    const bool extracted = extractZip(state, packagePath(state, state.plugins[kReshade]), folder);
    if (!extracted) {
        appendLog(state, kReshadeExtractFailed);
        result.fail(state.plugins[kReshade].displayName);
    }
    platform::pause(placement.extractPause);
    const std::string target = gamePath(state, placement.renameTo);
    renameFile(state,
               gamePath(state, std::string(placement.extractInto) + "\\gw2addon_ReShade64.dll"),
               target);
    platform::pause(placement.renamePause);
    return extracted && platform::pathExists(target);
}

void reportReshade(AppState& state, bool installed, const char* modeLine, InstallResult& result) {
    reportCheck(state, result, installed, state.plugins[kReshade].displayName, modeLine,
                "ReShade滤镜插件安装失败! 请重试!");
}

}  // namespace

void installGraphicsAddons(AppState& state, InstallResult& result) {
    if (state.dxMode == 1) {
        deleteTree(state, gamePath(state, "\\addons\\d912pxy"));
        deleteTree(state, gamePath(state, "\\d912pxy"));
        installReshade(state, result);
        return;
    }
    installD912pxy(state, result);
    installReshade(state, result);
    installSweetFx(state, result);
}

void installD912pxy(AppState& state, InstallResult& result) {
    if (!state.plugins[kD912pxy].selected) {
        deleteTree(state, gamePath(state, "\\addons\\d912pxy"));
        deleteTree(state, gamePath(state, "\\d912pxy"));
    } else if (state.plugins[kArcdps].selected) {
        installD912pxyAsAddon(state, result);
    } else {
        installD912pxyStandalone(state, result);
    }
}

void installReshade(AppState& state, InstallResult& result) {
    if (!state.plugins[kReshade].selected) {
        deleteTree(state, gamePath(state, kReshadeFolder));
        return;
    }
    const bool arcdps = state.plugins[kArcdps].selected;
    if (state.dxMode == 1) {
        bool installed = false;
        if (arcdps) {
            installed = installReshadeAsAddon(state, true, result);
        } else {
            deleteTree(state, gamePath(state, kReshadeFolder));
            const bool chainDeleted = deleteLoaderChain(state);
            installed = installReshadeStandalone(state, {"", 200, "\\dxgi.dll", 100}, result) &&
                        chainDeleted;
        }
        reportReshade(state, installed, "ReShade滤镜插件已安装-dx11模式", result);
        return;
    }
    bool installed = false;
    if (arcdps) {
        installed = installReshadeAsAddon(state, false, result);
    } else {
        deleteTree(state, gamePath(state, kReshadeFolder));
        installed = installReshadeStandalone(state, dx9StandalonePlacement(state), result);
    }
    reportReshade(state, installed, "ReShade滤镜插件已安装-dx9模式", result);
}

void installSweetFx(AppState& state, InstallResult& result) {
    if (!state.plugins[kSweetFx].selected) {
        return;
    }
    const std::string folder = state.overseasClient ? gamePath(state, "\\bin64") : state.gameDir;
    const std::string sep(1, platform::kSeparator);
    const bool extracted = extractZip(state, packagePath(state, state.plugins[kSweetFx]), folder);
    if (!extracted) {
        result.fail(state.plugins[kSweetFx].displayName);
    }
    platform::pause(200);
    renameFile(state, folder + sep + "d3d9_chainload.dll", folder + sep + "d3d9.dll");
    platform::pause(200);
    reportCheck(state, result,
                extracted && platform::pathExists(folder + sep + "d3d9.dll") &&
                    platform::pathExists(folder + sep + "dxgi.dll"),
                state.plugins[kSweetFx].displayName, "SweetFX滤镜插件已安装",
                "SweetFX滤镜插件安装失败! 请重试!");
}

void installReshadeTroubleshoot(AppState& state, InstallResult& result) {
    const PluginEntry& row = state.plugins[kReshade];
    const bool extracted = extractZip(state, packagePath(state, row), state.gameDir);
    if (!extracted) {
        appendLog(state, kReshadeExtractFailed);
        result.fail(state.plugins[kReshade].displayName);
    }
    platform::pause(200);
    const bool found = waitForRenamedFile(state, gamePath(state, "\\gw2addon_ReShade64.dll"),
                                          gamePath(state, "\\dxgi.dll"));
    reportItem(state, result, extracted && found, row);
}

}  // namespace tervalis
