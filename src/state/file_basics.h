#pragma once

#include <functional>
#include <string>
#include <utility>

#include "state/app_state.h"
#include "state/stop_token.h"

namespace tervalis {

// The two file helpers every layer above needs: the settings and the lock make
// the cache folder, the download run and the install delete with a log line.

class RunJournal;

// The boxes and questions a run raises, supplied by whoever starts it. With
// nobody there to see them, a box is not raised and a question is answered No,
// which leaves what is installed as it is.
struct RunDialogs {
    std::function<void(const std::string& caption, const std::string& text)> show =
        [](const std::string&, const std::string&) {};
    std::function<bool(const std::string& caption, const std::string& text)> ask =
        [](const std::string&, const std::string&) { return false; };
};

// What a file helper works for: the state it logs to, in a journaled run the
// run's journal, which records each change before it is made, the run's
// dialogs, and the request to stop that the run looks at between its steps. A
// state on its own is work outside a run, with nobody to ask and nobody to
// stop it.
struct RunContext {
    RunContext(AppState& runState, RunJournal* runJournal = nullptr, RunDialogs runDialogs = {},
               StopToken runStop = {})
        : state(runState),
          journal(runJournal),
          dialogs(std::move(runDialogs)),
          stop(std::move(runStop)) {}

    AppState& state;
    RunJournal* journal;
    RunDialogs dialogs;
    StopToken stop;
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
