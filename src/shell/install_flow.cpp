#include "shell/install_flow.h"

#include <chrono>
#include <memory>
#include <utility>

#include "install/addon_switch.h"
#include "install/plan_executor.h"
#include "install/writable_folders.h"
#include "remote/release_sequence.h"
#include "shell/addon_switch.h"
#include "shell/folder_refusal.h"
#include "shell/install_release.h"
#include "shell/journaled_run.h"
#include "shell/refusal_box.h"
#include "state/cache_files.h"
#include "state/game_record.h"
#include "state/support_groups.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

// How soon a run waiting for the fetch notices a request to stop.
constexpr std::chrono::milliseconds kStopCheckInterval{100};

// What an install run holds from the press to its end: the game folder's lock
// and the busy flag. Given back together, once.
class InstallHold {
  public:
    InstallHold(GameFolderLock lock, std::atomic<bool>& busy)
        : lock_(std::move(lock)), busy_(&busy) {
        busy = true;
    }
    InstallHold(const InstallHold&) = delete;
    InstallHold& operator=(const InstallHold&) = delete;
    ~InstallHold() { release(); }

    // The journal is closed and the work's result known: another run may start,
    // while the screen still shows this one until its closing box is answered.
    void releaseLock() { lock_.release(); }

    // A second call leaves the flag alone. The pointer is cleared the first time, so the
    // destructor, which runs later, cannot reset a busy flag that a new run has set in between.
    void release() {
        lock_.release();
        if (busy_ != nullptr) {
            *busy_ = false;
            busy_ = nullptr;
        }
    }

  private:
    GameFolderLock lock_;
    std::atomic<bool>* busy_;
};

// Until the fetch ends (its own limits bound it) or the run is asked to stop;
// false when it was asked.
bool waitForFetch(AppState& state, const Job<FetchOutcome>& fetch, const StopToken& stop) {
    appendLog(state, "等待获取api数据完成");
    state.waitingForFetch = true;
    while (!fetch.waitFor(kStopCheckInterval)) {
        if (stop.requested()) {
            break;
        }
    }
    state.waitingForFetch = false;
    if (stop.requested()) {
        appendLog(state, "已取消安装");
        return false;
    }
    return true;
}

// "下载失败的项目: ARCDPS插件、SCT流动输出"
std::string failedRowsLine(const AppState& state, const DownloadResult& downloads) {
    std::string line = "下载失败的项目: ";
    for (std::size_t index = 0; index < downloads.failedRows.size(); ++index) {
        line += (index > 0 ? "、" : "") + state.plugins[downloads.failedRows[index]].displayName;
    }
    return line;
}

// Runs on the job's thread after startJob has logged the error. The closure still exists then, so
// a hold the body had not released lasts until the box returns.
InstallFlowResult failedRun(const std::string& error) {
    showMessage("安装失败!",
                "安装过程中出现意外错误,已停止:\r\n" + error + "\r\n您需要尝试重新点击安装!");
    InstallFlowResult result;
    result.error = error;
    return result;
}

}  // namespace

std::optional<Job<InstallFlowResult>> startInstall(AppState& state, SettingsStore& store,
                                                   bool troubleshoot,
                                                   const InstallFlowOptions& options,
                                                   LockRefusal* refusal) {
    if (state.busy) {
        return std::nullopt;
    }
    auto lock = lockGameFolder(state, refusal);
    if (!lock || refuseOutsideLink(state, refusal)) {
        return std::nullopt;
    }
    if (addonsSwitchedOff(state)) {
        appendLog(state, std::string("插件已停用:") + kUpdateAndSwitchOn);
    }
    state.showOrderPuzzle = false;
    auto hold = std::make_shared<InstallHold>(std::move(*lock), state.busy);
    saveSettings(state, store);
    appendLog(state, "开始下载进程");
    state.uninstalling = false;
    state.troubleshootInstall = troubleshoot;
    prepareDownloadRun(state);
    auto run = [&state, hold, options](const StopToken& stop) {
        // Downloads change the cache even when no install follows: the views
        // of the folder look again however the run ends.
        const FolderChangeCounted counted(state);
        InstallFlowResult result;
        if (options.fetch && !waitForFetch(state, *options.fetch, stop)) {
            result.stopped = true;
            return result;
        }
        const std::shared_ptr<const Release> release = state.release();
        const std::optional<ReleaseRefusal> refusal =
            options.fetch ? options.fetch->wait().refusal : options.refusal;
        if (refuseWithoutRelease(state, *release, refusal, options.fetch.has_value())) {
            result.withoutRelease = true;
            return result;
        }
        // The release is taken now, and checked against what was taken since
        // it was fetched: an older one is refused from here on. A fetch or a
        // dry run only looks.
        if (!release->signedBy.empty()) {
            const auto taken = recordSequence(state, sequenceClaimOf(*release));
            if (!taken) {
                appendLog(state, taken.error().text);
                showReleaseRefusal(taken.error().kind);
                result.refusal = taken.error().kind;
                return result;
            }
            if (!*taken) {
                appendLog(state, "已接受的发布序号无法保存到" +
                                     escapeForDisplay(cacheFilePath(state, kSequenceFileName)));
            }
        }
        options.faults.reach("downloads");
        result.downloads = downloadAll(state, *release, stop, options.limits);
        if (result.downloads.stopped || stop.requested()) {
            result.stopped = true;
            return result;
        }
        if (result.downloads.errors() > 0) {
            showMessage("请重试!", "下载过程中有错误的项目,您需要重新下载!\r\n" +
                                       failedRowsLine(state, result.downloads));
            hold->release();
            return result;
        }
        // Before its first change: a folder the run could not write in would
        // fail items after the cleanup had deleted what stood there.
        if (const auto folder =
                folderTheInstallCannotWrite(state, *release, state.troubleshootInstall)) {
            result.unwritableFolder = gamePath(state, *folder);
            reportRefusal(state, {LockRefusal::NoPermission, *result.unwritableFolder});
            hold->release();
            return result;
        }
        const auto changes = runJournaled(state, "install", stop, [&](const RunContext& journaled) {
            options.faults.reach("install");
            // Switched off, the install switches on too: the waiting entry
            // files go, the install's own take their places.
            const bool wasOff = !dropSwitchedOffFiles(journaled).empty();
            result.install = state.troubleshootInstall
                                 ? installPluginsTroubleshoot(journaled, *release)
                                 : installPlugins(journaled, *release);
            // New entry files beside an add-on that failed are what the
            // player switched off to avoid: all of it goes back.
            return wasOff && result.install->failedCount() > 0 ? WorkEnd::PutBack : WorkEnd::Keep;
        });
        if (changes == JournaledRun::PutBack) {
            result.putBack = true;
            hold->releaseLock();
            reportInstallResult(state, *result.install, true);
            hold->release();
            return result;
        }
        if (changes != JournaledRun::Done) {
            result.stopped = changes == JournaledRun::Stopped;
            if (changes != JournaledRun::Stopped) {
                result.error = journaledRunError(changes);
            }
            return result;
        }
        // The add-ons now fit this build of the game, whose notice ends.
        if (result.install->failedCount() == 0) {
            recordGameVersion(state);
        }
        hold->releaseLock();
        reportInstallResult(state, *result.install);
        hold->release();
        return result;
    };
    return startJob<InstallFlowResult>(state, "安装/更新插件", std::move(run), failedRun);
}

void reportInstallResult(AppState& state, const InstallResult& result, bool putBack) {
    if (result.failedCount() < 1) {
        showMessage("安装完成!", installDoneText());
        appendLog(state, "安装完成!");
        return;
    }
    const std::string text = "安装失败!失败项目数:" + std::to_string(result.failedCount()) +
                             "\r\n您需要尝试重新点击安装!";
    const std::string putBackLine = "游戏目录已恢复到安装之前的样子,插件仍然停用";
    showMessage("安装失败!", putBack ? text + "\r\n" + putBackLine : text);
    appendLog(state, text);
    if (putBack) {
        appendLog(state, putBackLine);
    }
}

}  // namespace tervalis
