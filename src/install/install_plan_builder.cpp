/*
 * Turns the decided inputs of an install, or the wish to uninstall, into a flat list of steps
 * without touching the disk; running the list is the executor's work. A single Builder appends the
 * steps in the order they will run: cleanup and folders, then the normal or troubleshooting body,
 * then the removal of the temporary folders. Order carries the meaning: copies and renames skip a
 * taken target, so deletions come before them, and a failing step belongs to whichever item the
 * next CheckItem or TallyItem closes. A step added between two items therefore counts toward the
 * later one.
 */
#include "install/install_plan_builder.h"

#include <utility>

#include "install/placement.h"

namespace tervalis {

namespace {

constexpr const char* kReshadeExtractFailed = "解压ReShade64.zip失败! 请重试!";
constexpr const char* kD912pxyExtractFailed = "解压d912pxy.zip失败! 请重试!";

// An empty folder stands for the game folder and gives a leading backslash: "" and "d3d9.dll"
// become "\d3d9.dll".
std::string joined(const std::string& folder, const std::string& name) {
    return folder + "\\" + name;
}

// With no key files the item is judged solely by whether an earlier step failed it, which is how
// the loader uses it.
CheckItemStep checkItem(std::string item, std::string passedLine, std::string failedLine,
                        std::vector<std::string> keyFiles = {}) {
    CheckItemStep step;
    step.item = std::move(item);
    step.passedLine = std::move(passedLine);
    step.failedLine = std::move(failedLine);
    step.keyFiles = std::move(keyFiles);
    return step;
}

// The known add-on files in each of their folders, then the known add-on
// folders (the d912pxy ones only while uninstalling).
void addCleanup(InstallPlan& plan, bool uninstalling) {
    plan.steps.emplace_back(LogStep{"开始清理文件"});
    // These deletions do not count, so a file that stays fails no item here. They still matter to
    // what follows, because a leftover d3d9.dll or dxgi.dll would block the later copy or rename
    // to that name.
    for (const char* name : kCleanupFiles) {
        for (const char* folder : kCleanupFolders) {
            plan.steps.emplace_back(DeleteFileStep{joined(folder, name)});
        }
    }
    plan.steps.emplace_back(PauseStep{1000});
    for (const char* folder : kCleanupTrees) {
        plan.steps.emplace_back(DeleteTreeStep{folder});
    }
    if (uninstalling) {
        for (const char* folder : kD912pxyTrees) {
            plan.steps.emplace_back(DeleteTreeStep{folder});
        }
    }
}

class Builder {
  public:
    explicit Builder(const PlanInputs& inputs) : in_(inputs) {}

    // Gives the plan away by move, so a Builder is good for one call; the && makes the caller
    // spend a temporary on it.
    InstallPlan build() && {
        prepareFolders();
        if (in_.troubleshoot) {
            troubleshoot();
        } else {
            normal();
        }
        // The temporary folders go last because the loader steps still copy from the configuration
        // folder and compare against it.
        add(LogStep{"删除临时目录"});
        add(DeleteTreeStep{kConfigFolder});
        add(DeleteTreeStep{kScratchFolder});
        return std::move(plan_);
    }

  private:
    template <typename Step>
    void add(Step step) {
        plan_.steps.emplace_back(std::move(step));
    }

    const PlanRow& row(std::size_t position) const { return in_.rows[position]; }
    bool selected(std::size_t position) const { return in_.selected[position]; }

    // Cleanup, the folders every install needs, and the two temporary folders.
    void prepareFolders() {
        // The d912pxy folders are spared here, otherwise there would be no existing build left for
        // the reinstall question to keep.
        addCleanup(plan_, false);
        for (const char* folder :
             {"\\bin64", "\\addons", "\\addons\\arcdps", "\\addons\\sct", "\\addons\\sct\\fonts"}) {
            add(MakeFoldersStep{folder});
        }
        add(LogStep{"创建临时目录"});
        add(MakeFoldersStep{kConfigFolder});
        add(MakeFoldersStep{kScratchFolder});
    }

    // Language files are refreshed: the old one goes first (a copy never
    // overwrites). A configuration package that did not arrive whole counts as
    // one failed item. Like d912pxy on its own, it is the row's own package,
    // verified in this run, never a file left under a fixed name.
    void configuration() {
        // The empty last argument keeps a failed extraction from being counted at once; it marks
        // the item, and the tally at the end adds the one entry under the package's name.
        add(ExtractStep{kConfigurationRow, kConfigFolder, "配置压缩文件解压失败!", ""});
        for (const PlacedCopy& file : kConfigFiles) {
            // This deletion counts: if the old language file stays, the copy below silently does
            // nothing and the player keeps the outdated text.
            if (isRefreshedConfigFile(file.target)) {
                add(DeleteFileStep{file.target, true});
            }
            add(CopyStep{file.source, file.target});
        }
        // Must come after the loop, since the table also places a file at this path.
        add(DeleteFileStep{kDroppedConfigFile, true});
        add(LogStep{"布置配置和字体文件完成"});
        add(ProgressStep{});
        add(TallyItemStep{kConfigPackage});
    }

    void checkRow(std::size_t position, std::string keyFile, std::string renameFrom = "") {
        // The key file is waited for, with the rename tried again in each attempt.
        CheckItemStep step =
            checkItem(row(position).displayName, row(position).displayName + "安装完成",
                      row(position).displayName + "安装失败!请重试", {std::move(keyFile)});
        // Waiting looks at the first key file alone, so exactly one is passed. With 20 attempts
        // and a 100 ms pause after each miss, a missing file is given up after about two seconds.
        step.wait = true;
        step.renameFrom = std::move(renameFrom);
        add(std::move(step));
    }

    void arcdpsItem(std::size_t position) {
        add(ExtractStep{position, kArcdpsFolder, row(position).displayName + "压缩文件解压失败!",
                        ""});
        add(PauseStep{200});
        // This rename is tried once; checkRow is given no renameFrom here and then merely waits
        // for the row's file.
        if (position == kArcdps) {
            add(RenameStep{kArcdpsRename.source, kArcdpsRename.target});
        }
        checkRow(position, joined(kArcdpsFolder, row(position).fileName));
    }

    void wrapper() {
        const PlanRow& wrapper = row(kWrapper);
        add(MakeFoldersStep{kWrapperFolder});
        add(ExtractStep{kWrapper, kWrapperFolder, "dps包装插件文件解压失败!", ""});
        add(PauseStep{200});
        add(checkItem(wrapper.displayName, wrapper.displayName + "安装完成",
                      wrapper.displayName + "安装失败", {joined("\\addons", wrapper.fileName)}));
    }

    // The launcher editions' d3d9 file takes its name only while nothing holds it.
    void launcherD3d9() {
        // Closes no item of its own. A failed extraction is charged to the caller's item: the
        // addonLoader check in loader(), or the d912pxy check in the stand-alone placement.
        add(ExtractStep{kLauncherD3d9, "", "专用调用文件解压失败!", ""});
        add(PauseStep{100});
        add(RenameStep{kLauncherD3d9Rename.source, kLauncherD3d9Rename.target});
        add(PauseStep{100});
    }

    // Judged by the files in place, each checked so that every one left behind
    // is named in the log. The second copy of addonLoader.dll in DX11 changes
    // nothing and costs nothing.
    void loader() {
        const bool dx11 = in_.dxMode == 1;
        if (dx11) {
            for (const PlacedCopy& file : kDx11LoaderFiles) {
                add(CopyStep{file.source, file.target});
            }
        } else {
            add(CopyStep{kDx9LoaderFiles[0].source, kDx9LoaderFiles[0].target});
            if (in_.launcher) {
                launcherD3d9();
            }
        }
        add(CopyStep{kAddonLoaderFile.source, kAddonLoaderFile.target});
        add(PauseStep{200});
        if (dx11) {
            for (const PlacedCopy& file : kDx11LoaderFiles) {
                add(SameFileStep{file.source, file.target});
            }
        } else {
            for (const PlacedCopy& file : kDx9LoaderFiles) {
                add(SameFileStep{file.source, file.target});
            }
            if (in_.launcher) {
                // A successful rename leaves no source, so its absence has to pass. If \wgd3d9.dll
                // is still there, the name was taken and the bytes of both files decide. An
                // extraction that brought no file has already failed the item by itself.
                add(SameFileStep{kLauncherD3d9Rename.source, kLauncherD3d9Rename.target, true});
            }
        }
        // No key files: copies report nothing, so the verdict rests on the comparisons above and,
        // for launcher editions, on the extraction.
        add(checkItem("addonLoader", "addonLoader插件加载器安装完成",
                      "addonLoader插件加载器安装失败"));
    }

    // The files a stand-alone add-on replaces in the game's loading chain.
    void deleteLoaderChain() {
        // The cleanup has already tried these paths without counting. This second pass makes a
        // survivor fail the graphics item that follows, since it would block that item's copy or
        // rename.
        for (const char* file : kLoaderChainFiles) {
            add(DeleteFileStep{file, true});
        }
    }

    void deleteD912pxyTrees() {
        add(DeleteTreeStep{"\\addons\\d912pxy"});
        add(DeleteTreeStep{"\\d912pxy"});
    }

    // The extraction of d912pxy, after what the folder holds of it decides:
    // another build is replaced, the current one is kept when the player says so.
    void d912pxyExtraction(ExtractStep extract, int pause) {
        // Collects the steps that depend on the player's answer, so that their number is known
        // before the question is added. When nothing is asked, they simply run.
        std::vector<PlanStep> branch;
        if (in_.d912pxy == D912pxyFound::Current) {
            branch.emplace_back(DeleteTreeStep{"\\d912pxy"});
            branch.emplace_back(DeleteTreeStep{"\\addons\\d912pxy"});
        } else if (in_.d912pxy == D912pxyFound::Other) {
            add(DeleteTreeStep{"\\d912pxy"});
        }
        branch.emplace_back(std::move(extract));
        if (pause > 0) {
            branch.emplace_back(PauseStep{pause});
        }
        if (in_.d912pxy == D912pxyFound::Current) {
            add(LogStep{"发现已存在的同版本D912PXY插件"});
            // The branch steps must follow directly, because No skips exactly that many. For the
            // current build the stand-alone placement has 4 (two deletions, extraction, pause) and
            // the add-on placement 3, its pause being 0. The profile copy and the checks after the
            // branch run on either answer.
            add(QuestionStep{"是否重装D912PXY插件?",
                             "发现已存在的同版本D912PXY插件文件夹,是否卸载重装?\r\n选是-删除所有"
                             "dx12插件文件\r\n选否-保留所有dx12插件文件\r\n此选项作用是避免更新其"
                             "他插件时重复安装此插件\r\n造成进入游戏后没必要的重新预加载游戏模型",
                             branch.size()});
        }
        for (PlanStep& step : branch) {
            plan_.steps.push_back(std::move(step));
        }
    }

    // A profile number that names no file adds no copy. As a copy does not overwrite, a config.ini
    // already in a kept build stays as it is.
    void d912pxyProfile(const char* target) {
        if (const char* source = d912pxyProfileSource(in_.d912pxyProfile)) {
            add(CopyStep{source, target});
        }
    }

    // A missing config.ini is counted at once and leaves the item's own state alone. A fresh
    // install whose extraction fails can thus add three entries under the same name: the
    // extraction, the missing configuration and the closing check.
    void d912pxyConfigCheck(const char* config) {
        // Retrying cannot help while the saved profile names no profile file.
        add(ExpectFileStep{config, "D912PXY帧率插件配置文件已安装",
                           d912pxyProfileSource(in_.d912pxyProfile) != nullptr
                               ? "D912PXY帧率插件配置文件未安装,请重试"
                               : "D912PXY帧率插件配置文件未安装:保存的配置档位不是4+16G、8+16G、"
                                 "低配置中的一个,请在主界面选择其中一个档位后重新安装",
                           row(kD912pxy).displayName});
    }

    void d912pxyCheck(std::string keyFile) {
        add(checkItem(row(kD912pxy).displayName, "D912PXY帧率插件已安装",
                      "D912PXY帧率插件未安装,请重试", {std::move(keyFile)}));
    }

    void d912pxyAsAddon() {
        add(DeleteTreeStep{"\\d912pxy"});
        d912pxyExtraction(
            ExtractStep{kD912pxy, "\\addons", kD912pxyExtractFailed, row(kD912pxy).displayName}, 0);
        add(PauseStep{200});
        d912pxyProfile(kD912pxyAddonConfig);
        add(PauseStep{100});
        d912pxyConfigCheck(kD912pxyAddonConfig);
        d912pxyCheck("\\addons\\d912pxy\\gw2addon_d912pxy.dll");
    }

    void d912pxyStandalone() {
        add(DeleteTreeStep{"\\addons\\d912pxy"});
        // Has to precede the extraction and copies: the proxy needs \bin64\d3d9.dll free, and the
        // launcher file needs \d3d9.dll.
        deleteLoaderChain();
        d912pxyExtraction(
            ExtractStep{kD912pxy, "", kD912pxyExtractFailed, row(kD912pxy).displayName}, 200);
        d912pxyProfile(kD912pxyStandaloneConfig);
        add(PauseStep{100});
        d912pxyConfigCheck(kD912pxyStandaloneConfig);
        if (in_.launcher) {
            launcherD3d9();
        }
        // The source lies inside the extracted d912pxy folder, so this copy cannot move ahead of
        // the extraction.
        add(CopyStep{kD912pxyProxy.source, kD912pxyProxy.target});
        add(PauseStep{100});
        d912pxyCheck(kD912pxyProxy.target);
    }

    void d912pxy() {
        if (!selected(kD912pxy)) {
            deleteD912pxyTrees();
        } else if (selected(kArcdps)) {
            d912pxyAsAddon();
        } else {
            d912pxyStandalone();
        }
    }

    // As a loader add-on; its extraction failure counts at once only in DX11.
    // Each placement gives the key file it leaves.
    std::string reshadeAsAddon() {
        add(MakeFoldersStep{kReshadeFolder});
        // With DX11 a failed extraction gives two entries, one here and one from the closing
        // check; with DX9 it gives just the latter.
        add(ExtractStep{kReshade, kReshadeFolder, kReshadeExtractFailed,
                        in_.dxMode == 1 ? row(kReshade).displayName : ""});
        add(PauseStep{200});
        return joined(kReshadeFolder, kReshadeDll);
    }

    std::string reshadeStandalone(const ReshadePlacement& placement) {
        add(ExtractStep{kReshade, placement.extractInto, kReshadeExtractFailed,
                        row(kReshade).displayName});
        add(PauseStep{placement.extractPause});
        // In DX11 this turns \gw2addon_ReShade64.dll into \dxgi.dll, the path then returned as the
        // key file.
        add(RenameStep{joined(placement.extractInto, kReshadeDll), placement.renameTo});
        add(PauseStep{placement.renamePause});
        return placement.renameTo;
    }

    std::string reshadeAlone() {
        add(DeleteTreeStep{kReshadeFolder});
        if (in_.dxMode == 1) {
            deleteLoaderChain();
            return reshadeStandalone(kReshadeDx11Standalone);
        }
        // The loading chain is left alone in DX9: a stand-alone d912pxy, planned just before, may
        // have put its proxy at \bin64\d3d9.dll.
        return reshadeStandalone(reshadeDx9Standalone(in_.launcher, selected(kD912pxy)));
    }

    void graphicsReshade() {
        if (!selected(kReshade)) {
            add(DeleteTreeStep{kReshadeFolder});
            return;
        }
        const std::string keyFile = selected(kArcdps) ? reshadeAsAddon() : reshadeAlone();
        add(checkItem(
            row(kReshade).displayName,
            in_.dxMode == 1 ? "ReShade滤镜插件已安装-dx11模式" : "ReShade滤镜插件已安装-dx9模式",
            "ReShade滤镜插件安装失败! 请重试!", {keyFile}));
    }

    void sweetFx() {
        if (!selected(kSweetFx)) {
            return;
        }
        const std::string folder = in_.launcher ? "" : "\\bin64";
        // A failed extraction logs no line of its own but is counted at once.
        add(ExtractStep{kSweetFx, folder, "", row(kSweetFx).displayName});
        add(PauseStep{200});
        add(RenameStep{joined(folder, kSweetFxChainload), joined(folder, kSweetFxKeyFile)});
        add(PauseStep{200});
        add(checkItem(row(kSweetFx).displayName, "SweetFX滤镜插件已安装",
                      "SweetFX滤镜插件安装失败! 请重试!",
                      {joined(folder, "d3d9.dll"), joined(folder, "dxgi.dll")}));
    }

    void normal() {
        add(ProgressStep{});
        configuration();
        bool anyArcdpsFamily = false;
        // The range includes both ends. One selected row is enough to bring in the wrapper,
        // whereas the loader needs arcdps itself.
        for (std::size_t position = kArcdps; position <= kLastArcdpsExtension; ++position) {
            if (selected(position)) {
                anyArcdpsFamily = true;
                arcdpsItem(position);
            }
        }
        if (anyArcdpsFamily) {
            wrapper();
        }
        if (selected(kArcdps)) {
            loader();
        }
        // DX11 removes d912pxy even when it is selected, and leaves SweetFX out.
        if (in_.dxMode == 1) {
            deleteD912pxyTrees();
            graphicsReshade();
            return;
        }
        d912pxy();
        graphicsReshade();
        sweetFx();
    }

    void troubleshoot() {
        configuration();
        if (selected(kArcdps)) {
            add(ExtractStep{kArcdps, "", row(kArcdps).displayName + "压缩文件解压失败!", ""});
            add(PauseStep{200});
            // No separate rename step is needed: the first attempt finds no \d3d11.dll and renames
            // \d3d9.dll to it, and the next one, 100 ms later, finds it.
            checkRow(kArcdps, kArcdpsTroubleshootRename.target, kArcdpsTroubleshootRename.source);
        }
        for (std::size_t position = kArcdps + 1; position <= kLastArcdpsExtension; ++position) {
            if (selected(position)) {
                add(ExtractStep{position, "\\bin64",
                                row(position).displayName + "压缩文件解压失败!", ""});
                add(PauseStep{200});
                checkRow(position, joined("\\bin64", row(position).fileName));
            }
        }
        if (selected(kReshade)) {
            add(ExtractStep{kReshade, "", kReshadeExtractFailed, row(kReshade).displayName});
            add(PauseStep{200});
            checkRow(kReshade, kReshadeTroubleshootRename.target,
                     kReshadeTroubleshootRename.source);
        }
    }

    // Held by reference, so the inputs must outlive the Builder; buildInstallPlan creates and
    // spends it within one expression.
    const PlanInputs& in_;
    InstallPlan plan_;
};

}  // namespace

std::array<PlanRow, kPluginCount> catalogueRows() {
    std::array<PlanRow, kPluginCount> rows;
    for (std::size_t position = 0; position < kPluginCount; ++position) {
        rows[position] = {kCatalogue[position].displayName, kCatalogue[position].fileName};
    }
    return rows;
}

InstallPlan buildInstallPlan(const PlanInputs& inputs) {
    return Builder(inputs).build();
}

InstallPlan buildUninstallPlan() {
    InstallPlan plan;
    // No item is ever closed in this plan, so it reports neither passed nor failed items.
    addCleanup(plan, true);
    plan.steps.emplace_back(DeleteTreeStep{"\\addons"});
    return plan;
}

}  // namespace tervalis
