#pragma once

#include <functional>
#include <string>

#include "state/app_state.h"
#include "state/run_journal.h"

namespace tervalis {

enum class JournaledRun { Done, Stopped, NoJournal };

// Runs `work` with every change to the game folder recorded in a new journal:
// closed when the work is done; when it is asked to stop, or throws, the folder
// is put back as it was and the error goes on. Needs the game folder's lock,
// and puts back first a run that an earlier process left unfinished.
JournaledRun runJournaled(AppState& state, const std::string& kind,
                          const RunJournal::Options& options, const std::function<void()>& work);

}  // namespace tervalis
