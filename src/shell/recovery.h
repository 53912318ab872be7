#pragma once

#include <functional>

#include "shell/job.h"
#include "shell/journal_set_aside.h"
#include "state/app_state.h"
#include "state/journal_rollback.h"

namespace tervalis {

enum class Recovery { Nothing, Recovered, Refused };

// With the game folder's lock held: a run whose journal never closed was cut
// short (a crash, a kill, a power cut), or an undo was; the folder is put back
// as it was before that run, the log says what was done and one box says so.
// A journal that cannot be used stays, with its store, and is refused; so is
// a closed one that cannot be read whole.
Recovery recoverHeld(AppState& state);
// The same at a program's start: the lock is taken for it, and a run that
// holds the lock is working, not cut short, so nothing is done. In the window
// (`setAsideCheck` given) a journal that cannot be read, open or closed,
// brings up the question whether to set it aside (offerToSetAside); elsewhere
// it is refused with a box.
Recovery recoverInterruptedRun(AppState& state, const SetAsideCheckStarted& setAsideCheck = {});

// Whether there is a last run to undo: a closed journal with its store.
bool canUndoLastRun(const AppState& state);

enum class UndoOutcome {
    Done,
    NothingToUndo,
    FolderInUse,
    // The game folder's lock was refused for another reason (a link out of it,
    // a folder this user may not write), which the log and a box named.
    FolderRefused,
    // The journal cannot be used, or files it needs are gone; nothing changed.
    Refused,
    // Files changed since the run; nothing changed.
    Changed,
    // Cut short part way; the rest is done at the next start.
    Unfinished,
};

struct UndoOptions {
    bool dryRun = false;
    bool force = false;
};

struct UndoResult {
    UndoOutcome outcome = UndoOutcome::Done;
    RollbackReport report;
    // An unfinished run or undo was put back (or would be) instead.
    bool recovery = false;
};

// Puts back the state before the last install or uninstall, byte for byte for
// every path it touched, with the lock held; with `dryRun` only says what would
// change. A file changed since the run is never written over: the undo refuses
// and names it, unless `force` keeps it beside first.
UndoResult undoLastRun(AppState& state, const UndoOptions& options);

// The undo as the window offers it: a button under the action buttons while a
// last run can be undone and nothing runs; it asks first, and on Yes puts the
// folder back on a thread of its own.
bool showsUndoButton(const AppState& state, bool working);
inline constexpr const char* kUndoLabel = "撤销上次操作";
inline constexpr const char* kUndoTooltip =
    "把游戏目录恢复到上次安装、卸载、删除addons目录或停用/"
    "启用插件之前的样子\r\n包括被删除的插件设置文件";
inline constexpr const char* kUndoCaption = "是否撤销?";
inline constexpr const char* kUndoQuestion =
    "将把游戏目录恢复到上次安装、卸载、删除addons目录或停用/"
    "启用插件之前的样子\r\n之后游戏新建的文件会保留\r\n"
    "是否撤销?";
// Asks Yes/No; the undo runs as a job once the player says Yes. Files changed
// since the run bring up a second question.
void askToUndoLastRun(AppState& state, const std::function<void(Job<bool> undo)>& started);

}  // namespace tervalis
