#include "shell/recovery.h"

#include <string>

#include "platform/platform.h"

#include "state/game_folder_lock.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

std::string counts(const RollbackReport& report) {
    return "还原" + std::to_string(report.restored.size()) + "项,删除" +
           std::to_string(report.removed.size()) + "项";
}

void refuseJournal(AppState& state, const RollbackReport& report) {
    const std::string shown = escapeForDisplay(report.refusal);
    appendLog(state, "记录中的路径不在游戏目录内,已拒绝恢复:" + shown);
    showMessage("无法恢复游戏目录!",
                "Installcache\\journal.txt中的路径指向游戏目录以外:\r\n" + shown +
                    "\r\n没有做任何改动,请删除Installcache\\journal.txt后再试!");
}

}  // namespace

Recovery recoverHeld(AppState& state) {
    if (journalKind(state) != JournalKind::Open) {
        return Recovery::Nothing;
    }
    appendLog(state, "发现上次未完成的安装或卸载,开始恢复游戏目录");
    const RollbackReport report = rollBackJournal(state, false);
    if (report.refused) {
        refuseJournal(state, report);
        return Recovery::Refused;
    }
    appendLog(state, "游戏目录已恢复:" + counts(report));
    showMessage("已恢复游戏目录",
                "上次的安装或卸载没有完成(程序被关闭或中断)\r\n游戏目录已恢复到那次开始之前的样子");
    return Recovery::Recovered;
}

Recovery recoverInterruptedRun(AppState& state) {
    if (journalKind(state) != JournalKind::Open) {
        return Recovery::Nothing;
    }
    LockRefusal refusal = LockRefusal::InUse;
    const auto lock = GameFolderLock::take(state, &refusal, /*quiet=*/true);
    if (!lock) {
        return Recovery::Nothing;
    }
    return recoverHeld(state);
}

bool canUndoLastRun(const AppState& state) {
    return journalKind(state) == JournalKind::Closed;
}

std::optional<RollbackReport> undoLastRun(AppState& state, bool dryRun) {
    const auto lock = GameFolderLock::take(state);
    if (!lock) {
        return std::nullopt;
    }
    if (recoverHeld(state) != Recovery::Nothing) {
        return RollbackReport{};
    }
    if (!canUndoLastRun(state)) {
        appendLog(state, "没有可以撤销的安装或卸载");
        showMessage("无法撤销!", "没有找到上次安装或卸载的备份\r\n可能已经撤销过,或者还没有安装过");
        return std::nullopt;
    }
    if (!dryRun) {
        appendLog(state, "开始撤销上次的安装或卸载");
    }
    RollbackReport report = rollBackJournal(state, dryRun);
    if (report.refused) {
        refuseJournal(state, report);
        return std::nullopt;
    }
    if (!dryRun) {
        appendLog(state, "撤销完成:" + counts(report));
    }
    return report;
}

bool showsUndoButton(const AppState& state, bool working) {
    return !working && !state.busy && canUndoLastRun(state);
}

void askToUndoLastRun(AppState& state, const std::function<void(Job<bool> undo)>& started) {
    platform::askYesNoThen(
        "是否撤销?",
        "将把游戏目录恢复到上次安装或卸载之前的样子\r\n之后游戏新建的文件会保留\r\n是否撤销?",
        [&state, started](bool yes) {
            if (!yes) {
                return;
            }
            started(startJob<bool>(
                state, "撤销",
                [&state](const StopToken&) {
                    if (!undoLastRun(state, false)) {
                        return false;
                    }
                    showMessage("撤销完成!", "游戏目录已恢复到上次安装或卸载之前的样子");
                    return true;
                },
                [](const std::string& error) {
                    showMessage("撤销失败!", "撤销时出现意外错误:\r\n" + error);
                    return false;
                }));
        });
}

}  // namespace tervalis
