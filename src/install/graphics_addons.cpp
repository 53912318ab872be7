/*
 * Extracts the graphics packages, brings their files to the names they are loaded by, and judges
 * each item by the files then present. installGraphicsAddons picks the steps by DirectX mode; for
 * d912pxy and ReShade a ticked arcdps means an add-on beneath \addons, otherwise a stand-alone
 * placement. Choices are read from the AppState, and failures gather in the InstallResult passed
 * through all steps. Copies and renames never replace a file, so an earlier step keeps the names
 * it has taken, and deletions must come before the placements that need the name.
 */
#include "install/graphics_addons.h"

#include <array>

#include "install/cleanup.h"
#include "install/file_ops.h"
#include "install/install_paths.h"
#include "install/install_pipeline.h"
#include "install/placement.h"
#include "platform/platform.h"
#include "state/file_basics.h"

namespace tervalis {

namespace {

constexpr const char* kReshadeExtractFailed = "解压ReShade64.zip失败! 请重试!";
constexpr const char* kD912pxyExtractFailed = "解压d912pxy.zip失败! 请重试!";

void copyProfile(AppState& state, const std::string& target) {
    // A profile without a source file copies nothing, which checkD912pxyConfig reports when no
    // config is at the target. A config already there stays, because copyFile does not overwrite.
    if (const char* source = d912pxyProfileSource(state.d912pxyProfile)) {
        copyFile(state, gamePath(state, source), target);
    }
}

// The files a stand-alone add-on replaces in the game's loading chain; false
// when one of them stays.
bool deleteLoaderChain(AppState& state) {
    bool deleted = true;
    for (const char* file : kLoaderChainFiles) {
        // deleteFile stands before the &&, so one file that stays does not stop the attempts on
        // the rest: results of true, false, true give false with all three tried.
        deleted = deleteFile(state, gamePath(state, file)) && deleted;
    }
    return deleted;
}

void checkD912pxyConfig(AppState& state, const std::string& config, InstallResult& result) {
    // Only existence is tested, so a config that was there before this run passes as well.
    if (platform::pathExists(config)) {
        appendLog(state, "D912PXY帧率插件配置文件已安装");
    } else {
        // Retrying cannot help while the saved profile names no profile file.
        appendLog(state, d912pxyProfileSource(state.d912pxyProfile) != nullptr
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

void installD912pxyAsAddon(AppState& state, const Release& release, InstallResult& result) {
    // The stand-alone form lives in \d912pxy and the add-on form in \addons\d912pxy; each install
    // path removes the folder of the other.
    deleteTree(state, gamePath(state, "\\d912pxy"));
    // Stays true when confirmD912pxyReinstall returns false: nothing was extracted then, and the
    // presence of the DLL alone decides the report.
    bool extracted = true;
    if (confirmD912pxyReinstall(state, release)) {
        extracted =
            extractPackage(state, release, state.plugins[kD912pxy], gamePath(state, "\\addons"));
    }
    if (!extracted) {
        appendLog(state, kD912pxyExtractFailed);
        result.fail(state.plugins[kD912pxy].displayName);
    }
    platform::pause(200);
    const std::string config = gamePath(state, kD912pxyAddonConfig);
    copyProfile(state, config);
    const bool present =
        platform::pathExists(gamePath(state, "\\addons\\d912pxy\\gw2addon_d912pxy.dll"));
    platform::pause(100);
    checkD912pxyConfig(state, config, result);
    // Both are needed: after a failed extraction a DLL from an earlier install may still be there
    // and must not pass as this run's work.
    reportD912pxy(state, extracted && present, result);
}

void installD912pxyStandalone(AppState& state, const Release& release, InstallResult& result) {
    deleteTree(state, gamePath(state, "\\addons\\d912pxy"));
    // Gathers the outcome of the chain deletion, the extraction and the launcher file. A failure
    // does not end the function, so the later steps still run and the final report covers them
    // together.
    bool done = deleteLoaderChain(state);
    if (confirmD912pxyReinstall(state, release)) {
        // The stand-alone placement opens the package by its fixed name.
        if (!extractPackage(
                state, release, state.plugins[kD912pxy],
                gamePath(state, std::string("\\Installcache\\") + kD912pxyStandalonePackage),
                state.gameDir)) {
            appendLog(state, kD912pxyExtractFailed);
            result.fail(state.plugins[kD912pxy].displayName);
            done = false;
        }
        platform::pause(200);
    }
    const std::string config = gamePath(state, kD912pxyStandaloneConfig);
    copyProfile(state, config);
    platform::pause(100);
    checkD912pxyConfig(state, config, result);
    if (!state.overseasClient) {
        // The call stands before `done`, so the launcher file is still installed after an earlier
        // failure.
        done = installLauncherD3d9(state, release) && done;
    }
    const std::string proxy = gamePath(state, kD912pxyProxy.target);
    // The proxy is copied only while its name is free, so this must follow the deletion of the
    // loader chain and the extraction.
    copyFile(state, gamePath(state, kD912pxyProxy.source), proxy);
    platform::pause(100);
    reportD912pxy(state, done && platform::pathExists(proxy), result);
}

// ReShade as a loader add-on; its extraction failure counts only in DX11.
bool installReshadeAsAddon(AppState& state, const Release& release, bool countExtractFailure,
                           InstallResult& result) {
    const std::string folder = gamePath(state, kReshadeFolder);
    createDirectories(state, folder);
    const bool extracted = extractPackage(state, release, state.plugins[kReshade], folder);
    if (!extracted) {
        appendLog(state, kReshadeExtractFailed);
        // Without this call a DX9 failure still reaches the result: the function returns false and
        // reportReshade then records it. In DX11 result.fail is called both here and there.
        if (countExtractFailure) {
            result.fail(state.plugins[kReshade].displayName);
        }
    }
    platform::pause(200);
    // An older DLL in the folder does not count when this run's extraction failed.
    return extracted &&
           platform::pathExists(gamePath(state, "\\addons\\ReShade64\\gw2addon_ReShade64.dll"));
}

bool installReshadeStandalone(AppState& state, const Release& release,
                              const ReshadePlacement& placement, InstallResult& result) {
    // The placement supplies the folder, the final name and both pauses, so DX9 and DX11 share
    // these steps.
    const std::string folder = gamePath(state, placement.extractInto);
    const bool extracted = extractPackage(state, release, state.plugins[kReshade], folder);
    if (!extracted) {
        appendLog(state, kReshadeExtractFailed);
        result.fail(state.plugins[kReshade].displayName);
    }
    platform::pause(placement.extractPause);
    const std::string target = gamePath(state, placement.renameTo);
    // The DLL is extracted under its own name and renamed in the same folder tree afterwards;
    // renameFile does nothing when the target name is already taken.
    renameFile(state, gamePath(state, std::string(placement.extractInto) + "\\" + kReshadeDll),
               target);
    platform::pause(placement.renamePause);
    return extracted && platform::pathExists(target);
}

void reportReshade(AppState& state, bool installed, const char* modeLine, InstallResult& result) {
    reportCheck(state, result, installed, state.plugins[kReshade].displayName, modeLine,
                "ReShade滤镜插件安装失败! 请重试!");
}

}  // namespace

void installGraphicsAddons(AppState& state, const Release& release, InstallResult& result) {
    // Mode 1 is DX11, and every other value takes the DX9 path below. In DX11 both d912pxy folders
    // are removed whatever is ticked, and SweetFX is not installed.
    if (state.dxMode == 1) {
        deleteTree(state, gamePath(state, "\\addons\\d912pxy"));
        deleteTree(state, gamePath(state, "\\d912pxy"));
        installReshade(state, release, result);
        return;
    }
    // The order decides who gets a contested file name: d912pxy first, then ReShade, then SweetFX,
    // since a later rename does not replace an earlier file.
    installD912pxy(state, release, result);
    installReshade(state, release, result);
    installSweetFx(state, release, result);
}

void installD912pxy(AppState& state, const Release& release, InstallResult& result) {
    // Three cases: not ticked removes both forms, ticked together with arcdps installs the add-on
    // form, ticked alone installs the stand-alone form.
    if (!state.plugins[kD912pxy].selected) {
        deleteTree(state, gamePath(state, "\\addons\\d912pxy"));
        deleteTree(state, gamePath(state, "\\d912pxy"));
    } else if (state.plugins[kArcdps].selected) {
        installD912pxyAsAddon(state, release, result);
    } else {
        installD912pxyStandalone(state, release, result);
    }
}

void installReshade(AppState& state, const Release& release, InstallResult& result) {
    if (!state.plugins[kReshade].selected) {
        deleteTree(state, gamePath(state, kReshadeFolder));
        return;
    }
    const bool arcdps = state.plugins[kArcdps].selected;
    if (state.dxMode == 1) {
        bool installed = false;
        if (arcdps) {
            installed = installReshadeAsAddon(state, release, true, result);
        } else {
            // The add-on folder and the loader chain go before the extraction, because a file
            // still holding the wanted name would turn the rename into a no-op.
            deleteTree(state, gamePath(state, kReshadeFolder));
            const bool chainDeleted = deleteLoaderChain(state);
            // chainDeleted is tested last, so ReShade is still placed when a chain file stays, but
            // the item is then reported as failed.
            installed = installReshadeStandalone(state, release, kReshadeDx11Standalone, result) &&
                        chainDeleted;
        }
        reportReshade(state, installed, "ReShade滤镜插件已安装-dx11模式", result);
        return;
    }
    bool installed = false;
    if (arcdps) {
        installed = installReshadeAsAddon(state, release, false, result);
    } else {
        deleteTree(state, gamePath(state, kReshadeFolder));
        // Folder and file name depend on whether this is the edition with the launcher file and
        // whether d912pxy is ticked too.
        installed = installReshadeStandalone(
            state, release,
            reshadeDx9Standalone(!state.overseasClient, state.plugins[kD912pxy].selected.load()),
            result);
    }
    reportReshade(state, installed, "ReShade滤镜插件已安装-dx9模式", result);
}

void installSweetFx(AppState& state, const Release& release, InstallResult& result) {
    if (!state.plugins[kSweetFx].selected) {
        return;
    }
    // The overseas client takes the files in \bin64, the other edition in the game folder itself;
    // the rename and the checks below use the same folder.
    const std::string folder = state.overseasClient ? gamePath(state, "\\bin64") : state.gameDir;
    const std::string sep(1, platform::kSeparator);
    const bool extracted = extractPackage(state, release, state.plugins[kSweetFx], folder);
    if (!extracted) {
        result.fail(state.plugins[kSweetFx].displayName);
    }
    platform::pause(200);
    renameFile(state, folder + sep + kSweetFxChainload, folder + sep + kSweetFxKeyFile);
    platform::pause(200);
    // The extraction must have succeeded and both DLLs must exist; the renamed file is not named
    // as such in this test.
    reportCheck(state, result,
                extracted && platform::pathExists(folder + sep + "d3d9.dll") &&
                    platform::pathExists(folder + sep + "dxgi.dll"),
                state.plugins[kSweetFx].displayName, "SweetFX滤镜插件已安装",
                "SweetFX滤镜插件安装失败! 请重试!");
}

void installReshadeTroubleshoot(AppState& state, const Release& release, InstallResult& result) {
    const PluginEntry& row = state.plugins[kReshade];
    const bool extracted = extractPackage(state, release, row, state.gameDir);
    if (!extracted) {
        appendLog(state, kReshadeExtractFailed);
        result.fail(state.plugins[kReshade].displayName);
    }
    platform::pause(200);
    // Tries the rename repeatedly instead of once, so a source file that appears or becomes free a
    // little later is still picked up.
    const bool found = waitForRenamedFile(state, gamePath(state, kReshadeTroubleshootRename.source),
                                          gamePath(state, kReshadeTroubleshootRename.target));
    reportItem(state, result, extracted && found, row);
}

}  // namespace tervalis
