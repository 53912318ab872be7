#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/journal_records.h"

namespace tervalis {

enum class RollbackOutcome {
    Done,
    // The journal cannot be read whole: it stays, and so does its store.
    Damaged,
    // A path it names leads out of the game folder, or the store is not a
    // plain folder inside the cache folder.
    Refused,
    // Files it moved aside are no longer in the store.
    StoreIncomplete,
    // Paths the run wrote or deleted hold something else now (an undo only).
    Changed,
    // A record could not be applied; what is left of the journal stays.
    Failed,
};

struct RollbackOptions {
    bool dryRun = false;
    // Keep what changed since the run beside it, then go on.
    bool force = false;
    // An undo of a finished run looks for paths changed since; a recovery
    // of a run cut short does not (nobody changed them in between).
    bool checkChanged = false;
    JournalLimits limits;
};

// What putting the folder back did, or would do with a dry run.
struct RollbackReport {
    RollbackOutcome outcome = RollbackOutcome::Done;
    // Why, for the log and the box: the journal's fault, or the path.
    std::string problem;
    std::vector<std::string> restored;
    std::vector<std::string> removed;
    // Paths inside folders the run made that the run never touched: they stay.
    std::vector<std::string> untouched;
    std::vector<std::string> missing;
    std::vector<std::string> changed;
    // Where the changed files were kept, with --force.
    std::vector<std::string> kept;
    // The journal was an undo or a recovery already begun, now finished.
    bool resumed = false;
};

// Reads the game folder's journal whole, and with `text` its bytes too.
JournalReading readJournal(const AppState& state, const JournalLimits& limits,
                           std::string* text = nullptr);

// Puts the game folder back as it was before the journal's run: deletes what
// it made, moves back what it moved aside, then removes journal and store.
// Each applied record is marked in the journal first, so a pass cut short and
// run again never applies a record twice. Every path is checked to lie inside
// the game folder when its record is applied; nothing is touched when the
// journal is damaged, names a path outside, misses stored files, or (an undo)
// finds files changed since the run.
RollbackReport rollBackJournal(AppState& state, const RollbackOptions& options);

// The same from records held in memory, for a run that puts back what it did
// itself; `mark` is told each applied record. False when one could not be
// applied: the journal and its store must then stay.
bool rollBackRecords(AppState& state, const std::vector<JournalRecord>& records,
                     const std::function<void(std::size_t)>& mark);
// The journal goes before the store: a store left without its journal is
// harmless, a journal without its store would lose files.
void removeJournalAndStore(AppState& state);

// The folder in Installcache a journal set aside now goes to: the first
// "damaged-N" not there yet.
std::string freeSetAsideName(const AppState& state);
// Moves a journal that cannot be used, with its store, to a new
// "Installcache\damaged-N" folder the tool never deletes. The folder's name,
// or nothing when it could not be done (then nothing moved).
std::optional<std::string> setAsideJournal(AppState& state);

// What marks a file an undo kept beside its path: "NAME.tervalis-kept-DATE",
// never ending in ".dll", so no loader takes it.
inline constexpr char kKeptMark[] = ".tervalis-kept-";
// The name a file changed since the run is kept under beside its path.
std::string keptName(const std::string& path, const std::string& date);
// The same, dated today.
std::string keptNameToday(const std::string& path);

}  // namespace tervalis
