#pragma once

#include <string>

#include "state/app_state.h"

namespace tervalis {

// The two file helpers every layer above needs: the settings and the lock make
// the cache folder, the download run and the install delete with a log line.

class RunJournal;

// What a file helper works for: the state it logs to and, in a journaled run,
// the run's journal, which records each change before it is made. A state on
// its own is work outside a run.
struct RunContext {
    RunContext(AppState& runState, RunJournal* runJournal = nullptr)
        : state(runState), journal(runJournal) {}

    AppState& state;
    RunJournal* journal;
};

// Creates every missing folder along the path, outermost first; stops at the
// first folder that cannot be created. Silent.
void createDirectories(const std::string& path);
// The same inside the game folder during a run: each new folder is recorded in
// the run's journal first.
void createDirectories(const RunContext& run, const std::string& path);
// Deletes an existing file and logs "删除<path>成功" or "删除<path>失败".
// False only when an existing file could not be deleted.
bool deleteFile(const RunContext& run, const std::string& path);

}  // namespace tervalis
