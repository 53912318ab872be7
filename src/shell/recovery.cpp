/*
 * Puts the game folder back by its journal, either because a run was cut short or because the
 * player wants the last one undone. The journal's kind decides the path: an open one is rolled
 * back as a recovery, a closed one can be undone. rollBackJournal does the work and returns a
 * report, which the code here turns into log lines, a message box and a simpler outcome for the
 * caller. Rollbacks run with the game folder's lock held: undoLastRun and recoverInterruptedRun
 * take it themselves, recoverHeld relies on its caller for it.
 */
#include "shell/recovery.h"

#include <algorithm>
#include <string>

#include "platform/platform.h"
#include "shell/folder_refusal.h"
#include "state/game_folder_lock.h"
#include "state/run_journal.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

// Two paths restored and three removed give "还原2项,删除3项".
std::string counts(const RollbackReport& report) {
    return "还原" + std::to_string(report.restored.size()) + "项,删除" +
           std::to_string(report.removed.size()) + "项";
}

// Begins each path with a line break, so a caller can append the result straight to its sentence;
// no paths give an empty string. Twelve paths show the first ten, then "……(共12个)": the total, not
// the two left out.
std::string listed(const std::vector<std::string>& paths) {
    std::string text;
    // The type is spelled out because size() and the literal 10 differ in type, and std::min could
    // not deduce one from both.
    const std::size_t shown = std::min<std::size_t>(paths.size(), 10);
    for (std::size_t i = 0; i < shown; ++i) {
        text += "\r\n" + escapeForDisplay(paths[i]);
    }
    if (paths.size() > shown) {
        text += "\r\n……(共" + std::to_string(paths.size()) + "个)";
    }
    return text;
}

// One log line a path, and the first of them in the box.
void refuseNaming(AppState& state, const std::string& caption, const std::string& why,
                  const std::string& each, const std::vector<std::string>& paths) {
    appendLog(state, why);
    for (const std::string& path : paths) {
        appendLog(state, each + escapeForDisplay(path));
    }
    showMessage(caption, why + listed(paths));
}

// Why a journal could not be used, in the log and one box.
void refuse(AppState& state, const RollbackReport& report, const std::string& caption) {
    switch (report.outcome) {
        case RollbackOutcome::Damaged:
            // The detail in report.problem goes to the log only; the box says what is blocked
            // meanwhile and which command moves the journal away.
            appendLog(state, "Installcache\\journal.txt已损坏,无法使用(" + report.problem +
                                 "),没有做任何改动");
            showMessage(caption,
                        "Installcache\\journal.txt已损坏,无法用它恢复游戏目录,没有做任何改动\r\n"
                        "把它移开之前,安装、卸载和撤销都不能进行\r\n"
                        "可以用命令行tervalis-cli rollback --set-aside把它和备份一起移开");
            return;
        case RollbackOutcome::Refused: {
            // For this outcome report.problem is a path read from the journal, so it is escaped
            // before it is shown.
            const std::string shown = escapeForDisplay(report.problem);
            appendLog(state, "记录中的路径不在游戏目录内,已拒绝恢复:" + shown);
            showMessage(caption, "Installcache\\journal.txt中的路径指向游戏目录以外:\r\n" + shown +
                                     "\r\n没有做任何改动,请删除Installcache\\journal.txt后再试!");
            return;
        }
        case RollbackOutcome::StoreIncomplete:
            refuseNaming(state, caption, "Installcache\\rb中缺少上次移走的文件,没有做任何改动:",
                         "缺少:", report.missing);
            return;
        case RollbackOutcome::Changed:
            refuseNaming(state, caption, "这些文件在上次安装或卸载之后被改动过,没有做任何改动:",
                         "已改动:", report.changed);
            return;
        // The one refusal whose texts do not promise that nothing was changed: part of the work
        // may be done already.
        case RollbackOutcome::Failed: {
            const std::string shown = escapeForDisplay(report.problem);
            appendLog(state, "无法改动" + shown + ",操作没有完成,下次启动时会继续");
            showMessage(caption, "无法改动:\r\n" + shown +
                                     "\r\n操作没有完成,请检查它是否只读或被占用,下次启动时会继续");
            return;
        }
        // Callers rule Done out before coming here; the case completes a switch that has no
        // default.
        case RollbackOutcome::Done:
            return;
    }
}

// Damaged, Refused and StoreIncomplete all become Refused; a caller that needs the difference
// reads the report. Dry runs and successful undos pass through here too, hence the case for Done.
UndoOutcome refusedOutcome(const RollbackReport& report) {
    switch (report.outcome) {
        case RollbackOutcome::Done:
            return UndoOutcome::Done;
        case RollbackOutcome::Changed:
            return UndoOutcome::Changed;
        case RollbackOutcome::Failed:
            return UndoOutcome::Unfinished;
        default:
            return UndoOutcome::Refused;
    }
}

// Anything but Done counts as Refused, a rollback that failed part way included.
Recovery reportRecovery(AppState& state, const RollbackReport& report) {
    if (report.outcome != RollbackOutcome::Done) {
        refuse(state, report, "无法恢复游戏目录!");
        return Recovery::Refused;
    }
    appendLog(state, "游戏目录已恢复:" + counts(report));
    showMessage("已恢复游戏目录!",
                "上次的操作没有完成(程序被关闭或中断)\r\n游戏目录已恢复到那次操作开始之前的样子"
                "\r\n那次的改动都没有保留,需要时请重新安装或卸载");
    return Recovery::Recovered;
}

}  // namespace

Recovery recoverHeld(AppState& state) {
    const JournalKind kind = journalKind(state);
    if (kind == JournalKind::Closed) {
        // Its end is only its last line: one damaged before it must stay, and
        // a new run would delete its store.
        JournalReading reading = readJournal(state, {});
        if (reading.journal) {
            return Recovery::Nothing;
        }
        // No rollback ran, so the report is made by hand with the two fields that refuse reads for
        // Damaged.
        RollbackReport report;
        report.outcome = RollbackOutcome::Damaged;
        report.problem = std::move(reading.problem);
        refuse(state, report, "无法开始安装或卸载!");
        return Recovery::Refused;
    }
    if (kind != JournalKind::Open) {
        return Recovery::Nothing;
    }
    appendLog(state, "发现上次未完成的安装或卸载,开始恢复游戏目录");
    return reportRecovery(state, rollBackJournal(state, {}));
}

Recovery recoverInterruptedRun(AppState& state, const SetAsideCheckStarted& setAsideCheck) {
    const JournalKind kind = journalKind(state);
    // A closed journal damaged before its end stops every run as an open one
    // does: the window offers the same way out.
    if (kind == JournalKind::Closed && setAsideCheck && !readJournal(state, {}).journal) {
        appendLog(state, "Installcache\\journal.txt已损坏,无法使用,没有做任何改动");
        offerToSetAside(state, setAsideCheck);
        return Recovery::Refused;
    }
    if (kind != JournalKind::Open) {
        return Recovery::Nothing;
    }
    auto lock = GameFolderLock::take(state);
    if (!lock) {
        // A look at start-up: a folder held by another run, or one that cannot
        // be locked, is told when the player starts a run; a link out of the
        // game folder is told at once.
        if (lock.error().kind == LockRefusal::OutsideLink) {
            reportRefusal(state, lock.error());
        }
        return Recovery::Nothing;
    }
    // With no question to raise, recoverHeld does the whole job under the lock just taken, and a
    // damaged journal ends in its box.
    if (!setAsideCheck) {
        return recoverHeld(state);
    }
    // The steps of recoverHeld for an open journal, repeated here so that a damaged one leads to
    // the question instead of the box. Every other outcome goes to reportRecovery as it does
    // there.
    appendLog(state, "发现上次未完成的安装或卸载,开始恢复游戏目录");
    const RollbackReport report = rollBackJournal(state, {});
    if (report.outcome == RollbackOutcome::Damaged) {
        appendLog(state, "Installcache\\journal.txt已损坏,无法使用(" + report.problem +
                             "),没有做任何改动");
        // Let go before the question is raised; otherwise the offer would begin with the folder
        // still held by this function.
        lock->release();
        offerToSetAside(state, setAsideCheck);
        return Recovery::Refused;
    }
    return reportRecovery(state, report);
}

// Looks at the kind alone: a true here does not promise an undo, since undoLastRun may still find
// the journal damaged or files changed.
bool canUndoLastRun(const AppState& state) {
    return journalKind(state) == JournalKind::Closed;
}

UndoResult undoLastRun(AppState& state, const UndoOptions& options) {
    UndoResult result;
    LockRefusal refusal = LockRefusal::InUse;
    // Kept in a local until the function returns, so the look at the journal and the rollback
    // after it happen under one lock.
    const auto lock = lockGameFolder(state, &refusal);
    if (!lock) {
        result.outcome =
            refusal == LockRefusal::InUse ? UndoOutcome::FolderInUse : UndoOutcome::FolderRefused;
        return result;
    }
    const JournalKind kind = journalKind(state);
    if (kind == JournalKind::Open) {
        result.recovery = true;
        if (options.dryRun) {
            result.report = rollBackJournal(state, {true, false, false, {}});
            result.outcome = refusedOutcome(result.report);
            return result;
        }
        // recoverHeld logs and raises its own boxes, and gives back only a Recovery, so
        // result.report stays as constructed on this path.
        result.outcome =
            recoverHeld(state) == Recovery::Recovered ? UndoOutcome::Done : UndoOutcome::Refused;
        return result;
    }
    if (kind != JournalKind::Closed) {
        appendLog(state, "没有可以撤销的操作");
        showMessage("无法撤销!",
                    "没有找到上次安装、卸载、删除addons目录或停用/"
                    "启用插件的备份\r\n可能已经撤销过,或者还没有安装过");
        result.outcome = UndoOutcome::NothingToUndo;
        return result;
    }
    if (!options.dryRun) {
        appendLog(state, "开始撤销上次的操作");
    }
    result.report = rollBackJournal(state, {options.dryRun, options.force, true, {}});
    result.outcome = refusedOutcome(result.report);
    // A dry run stops before refuse: the caller learns of a refusal from the outcome and the
    // report, and no box is raised for it.
    if (options.dryRun) {
        return result;
    }
    if (result.outcome != UndoOutcome::Done) {
        refuse(state, result.report, "无法撤销!");
        return result;
    }
    // Logs the name each changed file now has, so that the player can find it again.
    for (const std::string& kept : result.report.kept) {
        appendLog(state, "改动过的文件已保留为" + escapeForDisplay(kept));
    }
    // Success is only logged here; the window's job raises its own box for it.
    appendLog(state, "撤销完成:" + counts(result.report));
    return result;
}

// The journal is looked at last, only when neither flag says that something is running.
bool showsUndoButton(const AppState& state, bool working) {
    return !working && !state.busy && canUndoLastRun(state);
}

// The handler keeps its own copy of `started` but only a reference to `state`, which must
// therefore outlive both the question and the job. On No, `started` is not called.
void askToUndoLastRun(AppState& state, const std::function<void(Job<bool> undo)>& started) {
    platform::askYesNoThen(kUndoCaption, kUndoQuestion, [&state, started](bool yes) {
        if (!yes) {
            return;
        }
        started(startJob<bool>(
            state, "撤销",
            [&state](const StopToken&) {
                // A dry run first, so that changed files are known, and the player asked about
                // them, before anything is moved.
                UndoResult undo = undoLastRun(state, {true, false});
                // Refused before it looked (the folder held or leading out,
                // nothing to undo): its box was shown; one is enough.
                if (undo.outcome == UndoOutcome::FolderInUse ||
                    undo.outcome == UndoOutcome::FolderRefused ||
                    undo.outcome == UndoOutcome::NothingToUndo) {
                    return false;
                }
                bool force = false;
                if (undo.outcome == UndoOutcome::Changed) {
                    // The job waits here for the answer. No lock is held by this code meanwhile,
                    // as each call of undoLastRun takes its own.
                    force = platform::askYesNo(
                        "文件已改动,是否仍然撤销?",
                        "这些文件在上次操作之后被改动过:" + listed(undo.report.changed) +
                            "\r\n如果仍然撤销,这些文件会改名保留在原处(文件名后加 "
                            ".tervalis-kept-日期)"
                            "\r\n是否仍然撤销?");
                    if (!force) {
                        appendLog(state, "没有撤销:有文件在上次操作之后被改动过");
                        return false;
                    }
                }
                // A dry run that was refused comes through here as well: the real run meets the
                // same trouble and raises the box that the dry run left out. Without the player's
                // consent `force` is still false, so a file changed since the dry run is refused
                // rather than moved aside.
                if (undoLastRun(state, {false, force}).outcome != UndoOutcome::Done) {
                    return false;
                }
                showMessage("撤销完成!", "游戏目录已恢复到上次操作之前的样子");
                return true;
            },
            [](const std::string& error) {
                showMessage("撤销失败!", "撤销时出现意外错误:\r\n" + error);
                return false;
            }));
    });
}

}  // namespace tervalis
