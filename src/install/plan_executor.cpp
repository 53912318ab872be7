#include "install/plan_executor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "install/file_ops.h"
#include "install/zip_extract.h"
#include "platform/platform.h"
#include "state/file_basics.h"
#include "state/md5.h"
#include "state/package_digests.h"

namespace tervalis {

namespace {

// A key file proves an item only as a file: a folder under its name is none.
bool isFile(const std::string& path) {
    return platform::pathExists(path) && !platform::isDirectory(path);
}

// True when both files can be read and hold the same bytes.
bool sameContent(const std::string& first, const std::string& second) {
    std::FILE* a = platform::openForReading(first);
    // The second file is opened only when the first could be, so a non-null b means that both are
    // open.
    std::FILE* b = a == nullptr ? nullptr : platform::openForReading(second);
    bool same = b != nullptr;
    std::array<char, 64 * 1024> left{};
    std::array<char, 64 * 1024> right{};
    while (same) {
        const std::size_t gotLeft = std::fread(left.data(), 1, left.size(), a);
        const std::size_t gotRight = std::fread(right.data(), 1, right.size(), b);
        // The sizes are compared first, so std::equal never looks at bytes this round did not
        // read. For files of 70,000 and 65,536 bytes the first round matches; the second reads
        // 4,464 against 0 and gives false.
        same = gotLeft == gotRight && std::ferror(a) == 0 && std::ferror(b) == 0 &&
               std::equal(left.begin(), left.begin() + gotLeft, right.begin());
        // A short read is the end of the file or an error, and both are already judged. A file of
        // exactly 65,536 bytes needs a second round, which reads 0.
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

// Probes the place this install would use, which depends on asAddon. A file whose MD5 does not
// match the release's is reported as Other, not as absent.
D912pxyFound d912pxyFound(const AppState& state, const Release& release, bool asAddon) {
    const std::string probe = gamePath(state, asAddon ? "\\addons\\d912pxy\\dll\\release\\d3d9.dll"
                                                      : "\\d912pxy\\dll\\release\\d3d9.dll");
    if (!platform::pathExists(probe)) {
        return D912pxyFound::None;
    }
    return md5Matches(probe, release.d912pxyMd5) ? D912pxyFound::Current : D912pxyFound::Other;
}

class Executor {
  public:
    Executor(const RunContext& run, const Release& release)
        : run_(run), state_(run.state), release_(release) {}

    // A request to stop ends the plan before its next step.
    InstallResult run(const InstallPlan& plan) && {
        for (std::size_t index = 0; index < plan.steps.size() && !run_.stop.requested(); ++index) {
            std::visit(*this, plan.steps[index]);
            index += skip_;
            skip_ = 0;
        }
        return std::move(result_);
    }

    void operator()(const DeleteFileStep& step) {
        if (!deleteFile(run_, path(step.path)) && step.counts) {
            passing_ = false;
        }
    }
    void operator()(const DeleteTreeStep& step) { deleteTree(run_, path(step.folder)); }
    void operator()(const MakeFoldersStep& step) { createDirectories(run_, path(step.folder)); }
    void operator()(const ExtractStep& step) {
        const PluginEntry& row = state_.plugins[step.row];
        // An extraction cut short by a stop is no failure of the item.
        if (extractPackage(run_, release_, row, path(step.into)) || run_.stop.requested()) {
            return;
        }
        passing_ = false;
        if (!step.failLine.empty()) {
            appendLog(state_, step.failLine);
        }
        if (!step.failItem.empty()) {
            result_.fail(step.failItem);
        }
    }
    void operator()(const RenameStep& step) { renameOneFile(path(step.from), path(step.to)); }
    void operator()(const CopyStep& step) { copyFile(run_, path(step.from), path(step.to)); }
    // A copy never overwrites: an old loader file the cleanup could not delete,
    // or none where the folder cannot be written, keeps the game on the wrong
    // loader while the copy says nothing. A file the configuration package did
    // not bring is no fault of the folder, so no hint is logged for it.
    void operator()(const SameFileStep& step) {
        const std::string source = path(step.source);
        const std::string target = path(step.target);
        const bool sourceThere = platform::pathExists(source);
        if ((!sourceThere && step.absentSourcePasses) || sameContent(source, target)) {
            return;
        }
        if (sourceThere) {
            appendLog(state_, "加载器文件" + target +
                                  "未能更新为安装包中的版本,请检查该文件及其所在目录是否可以写入");
        }
        passing_ = false;
    }
    void operator()(const ExpectFileStep& step) {
        if (isFile(path(step.path))) {
            appendLog(state_, step.presentLine);
        } else {
            appendLog(state_, step.missingLine);
            result_.fail(step.failItem);
        }
    }
    // A key file left from an earlier install proves nothing: the item passes
    // only when none of its steps failed.
    void operator()(const CheckItemStep& step) {
        bool found = true;
        if (step.wait) {
            const std::string key = path(step.keyFiles.front());
            const std::string from = step.renameFrom.empty() ? "" : path(step.renameFrom);
            found = waitForFile(key, [&] {
                if (!from.empty()) {
                    renameOneFile(from, key);
                }
            });
        } else {
            for (const std::string& keyFile : step.keyFiles) {
                found = found && isFile(path(keyFile));
            }
        }
        if (passing_ && found) {
            appendLog(state_, step.passedLine);
            addProgress(state_.progressDone);
            ++result_.itemsDone;
        } else {
            appendLog(state_, step.failedLine);
            result_.fail(step.item);
        }
        passing_ = true;
    }
    void operator()(const TallyItemStep& step) {
        if (!passing_) {
            result_.fail(step.item);
        }
        passing_ = true;
    }
    void operator()(const PauseStep& step) { platform::pause(step.milliseconds); }
    void operator()(const LogStep& step) { appendLog(state_, step.text); }
    void operator()(const ProgressStep&) { addProgress(state_.progressDone); }
    void operator()(const QuestionStep& step) {
        if (!run_.dialogs.ask(step.title, step.text)) {
            skip_ = step.branch;
        }
    }

  private:
    std::string path(const std::string& relative) const { return gamePath(state_, relative); }

    // The install renames files: a folder under the name stays where it is.
    void renameOneFile(const std::string& from, const std::string& to) {
        if (isFile(from)) {
            renameFile(run_, from, to);
        }
    }

    const RunContext& run_;
    AppState& state_;
    const Release& release_;
    InstallResult result_;
    bool passing_ = true;
    // The steps a No skips.
    std::size_t skip_ = 0;
};

}  // namespace

PlanInputs planInputsOf(const AppState& state, const Release& release, bool troubleshoot) {
    PlanInputs inputs;
    inputs.troubleshoot = troubleshoot;
    inputs.dxMode = state.dxMode;
    inputs.d912pxyProfile = state.d912pxyProfile;
    inputs.launcher = !state.overseasClient;
    for (std::size_t position = 0; position < kPluginCount; ++position) {
        inputs.selected[position] = state.plugins[position].selected;
        inputs.rows[position] = {state.plugins[position].displayName,
                                 state.plugins[position].fileName};
    }
    // Otherwise the field keeps its default and no file is digested. The kArcdps choice decides
    // which of the two folders is probed.
    if (!troubleshoot && inputs.dxMode != 1 && inputs.selected[kD912pxy]) {
        inputs.d912pxy = d912pxyFound(state, release, inputs.selected[kArcdps]);
    }
    return inputs;
}

InstallResult executePlan(const RunContext& run, const Release& release, const InstallPlan& plan) {
    return Executor(run, release).run(plan);
}

InstallResult installPlugins(const RunContext& run, const Release& release) {
    return executePlan(run, release, buildInstallPlan(planInputsOf(run.state, release, false)));
}

InstallResult installPluginsTroubleshoot(const RunContext& run, const Release& release) {
    return executePlan(run, release, buildInstallPlan(planInputsOf(run.state, release, true)));
}

void uninstallPlugins(const RunContext& run) {
    // The empty Release lives until the call returns, as the executor keeps a reference to it. The
    // result is dropped.
    executePlan(run, Release{}, buildUninstallPlan());
}

bool extractPackage(const RunContext& run, const Release& release, const PluginEntry& row,
                    const std::string& target) {
    AppState& state = run.state;
    const ReleaseRow& named = releaseRow(state, release, row);
    const std::string archive = packagePath(state, named);
    const auto verified = state.get(row.verifiedPackage);
    if (!verified || !platform::pathExists(archive)) {
        return extractZip(run, archive, target);
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> held(
        platform::openHeldForReading(archive), std::fclose);
    const auto heldIdentity = held != nullptr ? platform::fileIdentity(held.get()) : std::nullopt;
    DigestCheck check =
        heldIdentity && heldIdentity == verified ? DigestCheck::Match : DigestCheck::WrongMd5;
    if (heldIdentity && check != DigestCheck::Match) {
        // Another file, or one written since: its bytes decide.
        const auto digested = digestOpenFile(held.get(), !named.expectedSha256.empty());
        if (digested && digested->identity == *heldIdentity) {
            check = checkDigests(digested->md5, digested->sha256, named);
        }
    }
    // The extraction opens the package by its name again: each of its handles
    // must read the file held and checked here, or nothing is extracted.
    bool extracted =
        check == DigestCheck::Match && extractZip(run, archive, target, {}, heldIdentity);
    // Where nothing holds the name, another file may have taken it meanwhile.
    if (check == DigestCheck::Match && identityOf(archive) != heldIdentity) {
        check = DigestCheck::WrongMd5;
    }
    if (check != DigestCheck::Match) {
        appendLog(state, row.displayName + (check == DigestCheck::WrongSha256
                                                ? "的文件SHA-256校验不一致请重新下载!"
                                                : "的文件MD5校验不一致请重新下载!"));
        extracted = false;
    }
    return extracted;
}

bool waitForFile(const std::string& path, const std::function<void()>& action) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (isFile(path)) {
            return true;
        }
        if (action) {
            action();
        }
        platform::pause(100);
    }
    return false;
}

}  // namespace tervalis
