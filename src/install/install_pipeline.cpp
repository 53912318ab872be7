/*
 * Runs the two installs from start to end and holds the steps they share: checked extraction,
 * waiting for files, and reporting. Both prepare the folders, unpack and deploy the configuration
 * package, place the ticked plugins and finally remove the temporary folders. The normal install
 * adds the wrapper, the add-on loader and the graphics stage; the troubleshooting one puts files
 * straight into the game folder and \bin64. A failed step is logged and recorded in the
 * InstallResult while the run goes on with the next item, so one bad package does not stop the
 * rest.
 */
#include "install/install_pipeline.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "install/cleanup.h"
#include "install/file_ops.h"
#include "install/graphics_addons.h"
#include "install/install_paths.h"
#include "install/placement.h"
#include "install/zip_extract.h"
#include "platform/platform.h"
#include "state/file_basics.h"
#include "state/md5.h"

namespace tervalis {

namespace {

// Cleanup, the folders every install needs, and the two temporary folders.
void prepareFolders(AppState& state) {
    // Comes first because later copies and renames do not replace files: whatever the cleanup
    // leaves behind keeps its name.
    cleanupFiles(state);
    for (const char* folder :
         {"\\bin64", "\\addons", "\\addons\\arcdps", "\\addons\\sct", "\\addons\\sct\\fonts"}) {
        createDirectories(state, gamePath(state, folder));
    }
    appendLog(state, "创建临时目录");
    createDirectories(state, gamePath(state, kConfigFolder));
    createDirectories(state, gamePath(state, kScratchFolder));
}

// A configuration package that did not arrive whole counts as one failed item.
void installConfiguration(AppState& state, const Release& release, InstallResult& result) {
    const bool extracted =
        extractPackage(state, release, state.plugins[kConfigurationRow],
                       gamePath(state, std::string("\\Installcache\\") + kConfigPackage),
                       gamePath(state, kConfigFolder));
    if (!extracted) {
        appendLog(state, "配置压缩文件解压失败!");
    }
    // Runs even after a failed extraction, since copyFile skips sources that are absent and
    // whatever did arrive can still be placed.
    const bool deployed = deployConfigFiles(state);
    appendLog(state, "布置配置和字体文件完成");
    // Progress moves on whether or not the package was whole; itemsDone is not raised for the
    // configuration.
    addProgress(state.progressDone);
    if (!extracted || !deployed) {
        result.fail("peizi.zip");
    }
}

void installArcdpsItem(AppState& state, const Release& release, std::size_t position,
                       InstallResult& result) {
    const PluginEntry& row = state.plugins[position];
    const bool extracted = extractPackage(state, release, row, gamePath(state, kArcdpsFolder));
    if (!extracted) {
        appendLog(state, row.displayName + "压缩文件解压失败!");
    }
    platform::pause(200);
    // Only the arcdps row needs its file renamed, and this must happen before the wait below,
    // which looks for the key file under its final name.
    if (position == kArcdps) {
        renameFile(state, gamePath(state, kArcdpsRename.source),
                   gamePath(state, kArcdpsRename.target));
    }
    const bool found = waitForFile(keyFilePath(state, kArcdpsFolder, row));
    // Finding the file is not enough: one left from before would hide a failed extraction.
    reportItem(state, result, extracted && found, row);
}

void installWrapper(AppState& state, const Release& release, InstallResult& result) {
    const PluginEntry& row = state.plugins[kWrapper];
    const std::string folder = gamePath(state, kWrapperFolder);
    createDirectories(state, folder);
    const bool extracted = extractPackage(state, release, row, folder);
    if (!extracted) {
        appendLog(state, "dps包装插件文件解压失败!");
    }
    platform::pause(200);
    // The package is unpacked into kWrapperFolder, but the key file is looked for in \addons.
    reportCheck(state, result,
                extracted && platform::pathExists(keyFilePath(state, "\\addons", row)),
                row.displayName, row.displayName + "安装完成", row.displayName + "安装失败");
}

// True when both files can be read and hold the same bytes.
bool sameContent(const std::string& first, const std::string& second) {
    std::FILE* a = platform::openForReading(first);
    // The second file is opened only when the first one was, so a null `b` covers both failures
    // and the loop is skipped.
    std::FILE* b = a == nullptr ? nullptr : platform::openForReading(second);
    bool same = b != nullptr;
    std::array<char, 64 * 1024> left{};
    std::array<char, 64 * 1024> right{};
    while (same) {
        // Files are compared in blocks of 65,536 bytes. Two equal files of 100,000 bytes give
        // 65,536 and then 34,464 on each side, and the short second block ends the loop. With
        // exactly 65,536 bytes the second read gives 0 on both sides and ends it as equal.
        const std::size_t gotLeft = std::fread(left.data(), 1, left.size(), a);
        const std::size_t gotRight = std::fread(right.data(), 1, right.size(), b);
        // Different lengths show up as different read counts, and a read error counts as a
        // difference, so a short read caused by an error is not taken for the end of the file.
        same = gotLeft == gotRight && std::ferror(a) == 0 && std::ferror(b) == 0 &&
               std::equal(left.begin(), left.begin() + gotLeft, right.begin());
        if (gotLeft < left.size()) {
            break;
        }
    }
    if (b != nullptr) {
        std::fclose(b);
    }
    if (a != nullptr) {
        std::fclose(a);
    }
    return same;
}

void logNotUpdated(AppState& state, const std::string& path) {
    appendLog(state, "加载器文件" + path +
                         "未能更新为安装包中的版本,请检查该文件及其所在目录是否可以写入");
}

// The copies never overwrite: an old loader file the cleanup could not delete,
// or none where the folder cannot be written, keeps the game on the wrong
// loader while the copy says nothing. A file the configuration package did not
// bring is no fault of the folder, so no hint is logged for it.
bool loaderFileInPlace(AppState& state, const PlacedCopy& file) {
    const std::string source = gamePath(state, file.source);
    const std::string target = gamePath(state, file.target);
    // Compares bytes and not mere existence, because an old file under the target name would also
    // exist.
    if (sameContent(source, target)) {
        return true;
    }
    if (platform::pathExists(source)) {
        logNotUpdated(state, target);
    }
    return false;
}

// The launcher's file takes the name only while nothing holds it; left under
// its own name, it is in place only when the file holding the name is the same.
bool launcherD3d9InPlace(AppState& state) {
    const std::string unplaced = gamePath(state, kLauncherD3d9Rename.source);
    const std::string target = gamePath(state, kLauncherD3d9Rename.target);
    // With the unplaced file gone, the rename has happened. An extraction that brought nothing
    // leaves the same picture, which installLoader covers by starting from launcherExtracted.
    if (!platform::pathExists(unplaced) || sameContent(unplaced, target)) {
        return true;
    }
    logNotUpdated(state, target);
    return false;
}

// Judged by the files in place, each checked so that every one left behind is
// named in the log. The second copy of addonLoader.dll in DX11 and a launcher
// rename that finds its own file under the name change nothing and cost nothing.
void installLoader(AppState& state, const Release& release, InstallResult& result) {
    const bool dx11 = state.dxMode == 1;
    // Stays true where no launcher file is needed, in DX11 and for the overseas client, so that it
    // does not fail the check there.
    bool launcherExtracted = true;
    if (dx11) {
        for (const PlacedCopy& file : kDx11LoaderFiles) {
            copyFile(state, gamePath(state, file.source), gamePath(state, file.target));
        }
    } else {
        // Only the first DX9 entry is copied here; the check further down goes through the whole
        // list, after kAddonLoaderFile has been copied too.
        copyFile(state, gamePath(state, kDx9LoaderFiles[0].source),
                 gamePath(state, kDx9LoaderFiles[0].target));
        if (!state.overseasClient) {
            launcherExtracted = installLauncherD3d9(state, release);
        }
    }
    copyFile(state, gamePath(state, kAddonLoaderFile.source),
             gamePath(state, kAddonLoaderFile.target));
    platform::pause(200);
    bool inPlace = launcherExtracted;
    if (dx11) {
        for (const PlacedCopy& file : kDx11LoaderFiles) {
            // The check stands before `inPlace`, so it runs and logs for each file even after one
            // has failed.
            inPlace = loaderFileInPlace(state, file) && inPlace;
        }
    } else {
        for (const PlacedCopy& file : kDx9LoaderFiles) {
            inPlace = loaderFileInPlace(state, file) && inPlace;
        }
        if (!state.overseasClient) {
            inPlace = launcherD3d9InPlace(state) && inPlace;
        }
    }
    reportCheck(state, result, inPlace, "addonLoader", "addonLoader插件加载器安装完成",
                "addonLoader插件加载器安装失败");
}

bool anyArcdpsFamilySelected(const AppState& state) {
    // The range includes both ends, so arcdps alone or a single extension is enough to call for
    // the wrapper.
    for (std::size_t position = kArcdps; position <= kLastArcdpsExtension; ++position) {
        if (state.plugins[position].selected) {
            return true;
        }
    }
    return false;
}

// The identity of the file the path names now; nothing when it cannot be opened.
std::optional<platform::FileIdentity> identityOf(const std::string& path) {
    std::FILE* file = platform::openHeldForReading(path);
    if (file == nullptr) {
        return std::nullopt;
    }
    auto identity = platform::fileIdentity(file);
    std::fclose(file);
    return identity;
}

}  // namespace

bool extractPackage(AppState& state, const Release& release, const PluginEntry& row,
                    const std::string& archive, const std::string& target) {
    const ReleaseRow& named = releaseRow(state, release, row);
    const auto verified = state.get(row.verifiedPackage);
    // The recorded identity speaks only for the row's own package path. With no record, another
    // archive path or no file there, the archive goes straight to extractZip and its answer is
    // returned.
    if (!verified || archive != packagePath(state, named) || !platform::pathExists(archive)) {
        return extractZip(state, archive, target);
    }
    // The package stays open from here until after the extraction, so the identity read now can be
    // compared with what the name refers to afterwards.
    std::FILE* held = platform::openHeldForReading(archive);
    const auto heldIdentity = held != nullptr ? platform::fileIdentity(held) : std::nullopt;
    // A package that exists but cannot be opened or identified has no identity, so it is not
    // intact and is not extracted.
    bool intact = heldIdentity && heldIdentity == verified;
    if (heldIdentity && !intact) {
        // Another file, or one written since: its bytes decide.
        const auto digested = digestOpenFile(held);
        // The digest must match the release's MD5, and the identity taken with it must equal the
        // one read before, so a file that changed while being read is refused.
        intact =
            digested && digested->md5 == named.expectedMd5 && digested->identity == *heldIdentity;
    }
    // extractZip is not called at all unless the package is intact.
    bool extracted = intact && extractZip(state, archive, target);
    // The extraction opens the package by its name again; where nothing holds
    // the name, another file may have taken it in the meantime.
    intact = intact && identityOf(archive) == heldIdentity;
    if (held != nullptr) {
        std::fclose(held);
    }
    // Reached also when the name changed hands during the extraction. The files are already
    // unpacked then, yet the result is false, so the caller reports the item as failed.
    if (!intact) {
        appendLog(state, row.displayName + "的文件MD5校验不一致请重新下载!");
        extracted = false;
    }
    return extracted;
}

bool extractPackage(AppState& state, const Release& release, const PluginEntry& row,
                    const std::string& target) {
    return extractPackage(state, release, row, packagePath(state, releaseRow(state, release, row)),
                          target);
}

void reportCheck(AppState& state, InstallResult& result, bool passed, const std::string& item,
                 const std::string& passedLine, const std::string& failedLine) {
    // Only a passed check moves the progress and raises itemsDone; a failed one leaves both alone
    // and records the item's name.
    if (passed) {
        appendLog(state, passedLine);
        addProgress(state.progressDone);
        ++result.itemsDone;
    } else {
        appendLog(state, failedLine);
        result.fail(item);
    }
}

void reportItem(AppState& state, InstallResult& result, bool found, const PluginEntry& row) {
    reportCheck(state, result, found, row.displayName, row.displayName + "安装完成",
                row.displayName + "安装失败!请重试");
}

bool waitForFile(const std::string& path, const std::function<void()>& action) {
    // At most 20 looks, each failed one followed by pause(100), so the pauses add up to 2000
    // before it gives up. A file that is already there returns at once without a pause.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (platform::pathExists(path)) {
            return true;
        }
        // Runs only after a failed look, so what the action achieves is noticed by the next look.
        if (action) {
            action();
        }
        platform::pause(100);
    }
    return false;
}

bool waitForRenamedFile(AppState& state, const std::string& from, const std::string& to) {
    // Once the target exists the wait ends before any rename, so a target present from the start
    // leaves the source under its old name.
    return waitForFile(to, [&] {
        if (platform::pathExists(from)) {
            renameFile(state, from, to);
        }
    });
}

bool deployConfigFiles(AppState& state) {
    bool deleted = true;
    // Three cases: a missing target is copied, an existing one on the refreshed list is deleted
    // and copied anew, and any other existing one is kept as it is.
    for (const PlacedCopy& file : kConfigFiles) {
        const std::string source = gamePath(state, file.source);
        const std::string target = gamePath(state, file.target);
        if (!platform::pathExists(target)) {
            copyFile(state, source, target);
        } else if (isRefreshedConfigFile(file.target)) {
            // Deleting first is what lets the new copy in, since copyFile leaves an existing
            // target alone. If the deletion fails, the old file stays and the function returns
            // false.
            deleted = deleteFile(state, target) && deleted;
            copyFile(state, source, target);
        }
    }
    // The dropped file is deleted even when an earlier deletion failed, because the call stands
    // before the &&.
    return deleteFile(state, gamePath(state, kDroppedConfigFile)) && deleted;
}

bool installLauncherD3d9(AppState& state, const Release& release) {
    const bool extracted =
        extractPackage(state, release, state.plugins[kLauncherD3d9], state.gameDir);
    if (!extracted) {
        appendLog(state, "专用调用文件解压失败!");
    }
    platform::pause(100);
    // Tried even after a failed extraction; renameFile does nothing without a source file. Callers
    // learn only of the extraction here and check the placed files themselves.
    renameFile(state, gamePath(state, kLauncherD3d9Rename.source),
               gamePath(state, kLauncherD3d9Rename.target));
    platform::pause(100);
    return extracted;
}

InstallResult installPlugins(AppState& state, const Release& release) {
    InstallResult result;
    prepareFolders(state);
    addProgress(state.progressDone);
    // Must come before installLoader, whose source files come from this package.
    installConfiguration(state, release, result);
    for (std::size_t position = kArcdps; position <= kLastArcdpsExtension; ++position) {
        if (state.plugins[position].selected) {
            installArcdpsItem(state, release, position, result);
        }
    }
    if (anyArcdpsFamilySelected(state)) {
        installWrapper(state, release, result);
    }
    // The add-on loader is installed only with arcdps itself; an extension ticked without it gets
    // the wrapper but no loader.
    if (state.plugins[kArcdps].selected) {
        installLoader(state, release, result);
    }
    installGraphicsAddons(state, release, result);
    // Comes last, because the unpacked configuration files are the sources of earlier copies.
    removeTemporaryFolders(state);
    return result;
}

InstallResult installPluginsTroubleshoot(AppState& state, const Release& release) {
    InstallResult result;
    prepareFolders(state);
    installConfiguration(state, release, result);
    const PluginEntry& arcdps = state.plugins[kArcdps];
    if (arcdps.selected) {
        // Here arcdps goes into the game folder itself and is renamed there, not into
        // kArcdpsFolder as in the normal install.
        const bool extracted = extractPackage(state, release, arcdps, state.gameDir);
        if (!extracted) {
            appendLog(state, arcdps.displayName + "压缩文件解压失败!");
        }
        platform::pause(200);
        const bool found =
            waitForRenamedFile(state, gamePath(state, kArcdpsTroubleshootRename.source),
                               gamePath(state, kArcdpsTroubleshootRename.target));
        reportItem(state, result, extracted && found, arcdps);
    }
    // Starts one past arcdps, which was handled above with its rename; the extensions keep their
    // package names and go into \bin64.
    for (std::size_t position = kArcdps + 1; position <= kLastArcdpsExtension; ++position) {
        const PluginEntry& row = state.plugins[position];
        if (!row.selected) {
            continue;
        }
        const bool extracted = extractPackage(state, release, row, gamePath(state, "\\bin64"));
        if (!extracted) {
            appendLog(state, row.displayName + "压缩文件解压失败!");
        }
        platform::pause(200);
        const bool found = waitForFile(keyFilePath(state, "\\bin64", row));
        reportItem(state, result, extracted && found, row);
    }
    // The only graphics step of this install: d912pxy and SweetFX are not placed even when ticked.
    if (state.plugins[kReshade].selected) {
        installReshadeTroubleshoot(state, release, result);
    }
    removeTemporaryFolders(state);
    return result;
}

void removeTemporaryFolders(AppState& state) {
    appendLog(state, "删除临时目录");
    deleteTree(state, gamePath(state, kConfigFolder));
    deleteTree(state, gamePath(state, kScratchFolder));
}

}  // namespace tervalis
