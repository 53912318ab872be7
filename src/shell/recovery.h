#pragma once

#include <optional>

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

}  // namespace tervalis
