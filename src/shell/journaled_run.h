#pragma once

#include <functional>
#include <string>

#include "state/app_state.h"
#include "state/file_basics.h"
#include "state/run_journal.h"

namespace tervalis {

enum class JournaledRun {
    Done,
    Stopped,
    // The work asked for what it did to be put back, and it was.
    PutBack,
    // Nothing was changed: the journal could not be begun.
    NoJournal,
    // Nothing was changed: an earlier run's journal still waits to be dealt with.
    EarlierRunPending,
    // A record could not be written; what was done has been put back.
    JournalFailed,
    // Stopped, but what was done could not all be put back: the journal
    // stays, and the next start goes on with it.
    PutBackUnfinished,
};

// How a run's work wants its changes to end: kept as the last run (its undo),
// or put back whole, as when it had not run.
enum class WorkEnd { Keep, PutBack };

// The error a run that did not get to work reports, for its result.
std::string journaledRunError(JournaledRun outcome);

// Runs `work` with every change to the game folder recorded in a new journal,
// which the run context it is given carries with the player's dialogs and the
// request to stop: closed when the work is done and keeps its changes; put
// back when the work says so (PutBack); when the work was asked to
// stop (it ends at its next step), or throws, or a record cannot be written,
// the folder is put back as it was and the error goes on. Needs the game
// folder's lock, and puts back first a run that an earlier process left
// unfinished; when that cannot be done, nothing runs.
JournaledRun runJournaled(AppState& state, const std::string& kind, const StopToken& stop,
                          const std::function<WorkEnd(const RunContext&)>& work);

}  // namespace tervalis
