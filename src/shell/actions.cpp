/*
 * Starts the uninstall, the release fetch and the local record load as background jobs. Each hands
 * startJob a body and a handler that turns an error's text into a result, so the job has a value
 * in either case. The uninstall takes the game folder's lock before its job exists and gives it up
 * inside the job; the other two take no lock here. The state is captured by reference and must
 * outlive the jobs.
 */
#include "shell/actions.h"

#include <memory>
#include <utility>

#include "install/addon_switch.h"
#include "install/plan_executor.h"
#include "remote/local_record.h"
#include "remote/release_client.h"
#include "shell/addon_switch.h"
#include "shell/folder_refusal.h"
#include "shell/journaled_run.h"

namespace tervalis {

std::optional<Job<UninstallResult>> startUninstall(AppState& state, const UninstallOptions& options,
                                                   LockRefusal* refusal) {
    auto lock = lockGameFolder(state, refusal);
    if (!lock || refuseOutsideLink(state, refusal)) {
        return std::nullopt;
    }
    appendLog(state, "开始卸载插件");
    state.uninstalling = true;
    // Shared ownership lets the closure carry the lock past this function's return, so the folder
    // stays locked from the checks above through the last change.
    auto held = std::make_shared<GameFolderLock>(std::move(*lock));
    auto run = [&state, held, options](const StopToken& stop) {
        const JournaledRun changes =
            runJournaled(state, "uninstall", stop, [&](const RunContext& journaled) {
                options.faults.reach("uninstall");
                // Part of the same journaled run as the uninstall, so one undo covers both.
                dropSwitchedOffFiles(journaled);
                uninstallPlugins(journaled);
                return WorkEnd::Keep;
            });
        // Released before the closing box, which may wait long for its answer while nothing more
        // is changed in the folder.
        held->release();
        UninstallResult result;
        if (changes == JournaledRun::Done) {
            showMessage("卸载完毕!", "您现在可以关闭程序或者重新安装插件!");
        } else if (changes == JournaledRun::Stopped) {
            result.stopped = true;
        } else {
            result.error = journaledRunError(changes);
        }
        return result;
    };
    return startJob<UninstallResult>(
        state, "卸载插件", std::move(run), [](const std::string& error) {
            showMessage("卸载失败!",
                        "卸载过程中出现意外错误,已停止:\r\n" + error + "\r\n请重新点击卸载插件!");
            return UninstallResult{error};
        });
}

Job<FetchOutcome> startReleaseFetch(AppState& state, const RemoteSource& source,
                                    const JobFaults& faults) {
    appendLog(state, "开始获取api数据");
    // Cleared before the job starts, so that the failure of an earlier fetch no longer counts
    // while this one runs.
    state.fetchStatus = FetchStatus::Fine;
    return startJob<FetchOutcome>(
        state, "获取api数据",
        [&state, source, faults](const StopToken& stop) {
            faults.reach("fetch");
            return fetchReleaseRecord(state, source, kReleaseRecordLimits, stop);
        },
        [&state](const std::string&) {
            appendLog(state, "获取api数据方法失败!");
            return endFetchWith(state, FetchStatus::RequestFailed);
        });
}

Job<FetchOutcome> startLocalRecordLoad(AppState& state, const RemoteSource& source) {
    return startJob<FetchOutcome>(
        state, "解析本地data.txt文件",
        [&state, source](const StopToken& stop) {
            return loadLocalReleaseRecord(state, source, stop);
        },
        [&state](const std::string&) {
            appendLog(state, "解析获取的api数据失败!");
            return endFetchWith(state, FetchStatus::BadRecord);
        });
}

}  // namespace tervalis
