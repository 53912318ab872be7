#pragma once

#include <functional>
#include <optional>

#include "shell/job.h"
#include "state/app_state.h"
#include "state/run_journal.h"

namespace tervalis {

enum class Recovery { Nothing, Recovered, Refused };

// With the game folder's lock held: a run whose journal never closed was cut
// short (a crash, a kill, a power cut); the folder is put back as it was before
// that run, the log says what was done and one box says so.
Recovery recoverHeld(AppState& state);
// The same at a program's start: the lock is taken for it, and a run that
// holds the lock is working, not cut short, so nothing is done.
Recovery recoverInterruptedRun(AppState& state);

// Whether there is a last run to undo: a closed journal with its store.
bool canUndoLastRun(const AppState& state);
// Puts back the state before the last install or uninstall, byte for byte for
// every path it touched, with the lock held; with `dryRun` only says what would
// change. Nothing (after a box and a log line) when there is nothing to undo or
// another run holds the folder.
std::optional<RollbackReport> undoLastRun(AppState& state, bool dryRun);

// The undo as the window offers it: a button under the action buttons while a
// last run can be undone and nothing runs; it asks first, and on Yes puts the
// folder back on a thread of its own.
bool showsUndoButton(const AppState& state, bool working);
inline constexpr const char* kUndoLabel = "撤销上次安装/卸载";
inline constexpr const char* kUndoTooltip =
    "把游戏目录恢复到上次安装或卸载之前的样子\r\n包括被删除的插件设置文件";
// Asks Yes/No; the undo runs as a job once the player says Yes.
void askToUndoLastRun(AppState& state, const std::function<void(Job<bool> undo)>& started);

}  // namespace tervalis
