#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "state/app_state.h"
#include "state/journal_records.h"
#include "state/result.h"

namespace tervalis {

// Thrown when a record cannot be written: no change may follow, and the run
// puts back what it did from the records it holds.
struct JournalWriteFailed {};

// The record of one run's changes to the game folder, kept in
// "\Installcache\journal.txt" while the run works, and the store
// "\Installcache\rb" of what was there before: before a path is deleted or
// overwritten for the first time, its old content is moved aside by rename; a
// path the run made itself is simply deleted. Intents reach the disk before
// the changes they announce, a batch at a time. An open journal (no end
// record) is a run that was cut short; a closed one, with its store, is the
// last run's undo. A run's journal is written beside the last run's until its
// first change, and takes its place only then: a run that ends before it leaves
// the last run's undo as it was.
enum class JournalStartFault {
    // An earlier run's journal still waits to be dealt with.
    EarlierRunOpen,
    // The store or the journal cannot be written.
    Unwritable,
};

class RunJournal {
  public:
    // The journal of a new run, which holds the game folder's lock: the earlier
    // run's journal and store go for good with the new run's first change.
    static Result<std::unique_ptr<RunJournal>, JournalStartFault> start(AppState& state,
                                                                        const std::string& kind);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Deletes a file or a link: moved aside when it was there before the run,
    // deleted when the run made it. False when it stays (the system refuses).
    bool removeFile(const std::string& path);
    // Deletes a folder with everything beneath it, links removed as links.
    // False when the folder cannot be listed; what cannot go stays.
    bool removeTree(const std::string& folder);
    // Announces paths the run is about to make (files and folders), one batch.
    void willCreate(const std::vector<std::string>& paths);
    // Announces, in one batch, every file an extraction is about to write and
    // every folder it is about to make: new paths, and the old files it will
    // move aside when it comes to them.
    void planWrites(const std::vector<std::string>& files, const std::vector<std::string>& folders);
    // Makes a folder announced or not: recorded first when it is new.
    bool makeFolder(const std::string& path);
    // Frees a path for a file about to be written there: what was there before
    // the run goes aside, what the run wrote goes. False when the old file may
    // not be written over (read-only), which then stays.
    bool clearForWrite(const std::string& path);
    // Renames only when `from` exists and `to` does not; a link, even one that
    // leads nowhere, is renamed itself.
    bool rename(const std::string& from, const std::string& to);
    // A file now stands whole at `path` with these bytes: the undo will know
    // whether it changed since. Counts as one change.
    void wrote(const std::string& path, std::uint64_t size, std::uint32_t crc);
    // The same, the bytes read back from the file.
    void wroteFile(const std::string& path);

    // The run's work is done: the journal is closed and its store kept as the
    // undo; without a change, the last run's stay the undo instead.
    void close();
    // Puts everything back as it was before the run (a stop, an error, a
    // journal that could no longer be written). False when a record could not
    // be applied: the journal then stays, and the next start goes on with it.
    bool rollBack();

    // One change has been made.
    void changed();

  private:
    RunJournal(AppState& state, std::FILE* file);
    void write(std::vector<JournalRecord> records);
    void writeLines(const std::vector<std::string>& lines);
    void beginChanges();
    void putTheLastUndoBack();
    std::string relative(const std::string& path) const;
    std::string storePath(std::uint64_t id) const;
    JournalRecord moveRecord(const std::string& relativePath, std::uint64_t id) const;
    bool moveAside(const std::string& path);

    AppState& state_;
    std::FILE* file_;
    std::uint64_t nextId_ = 1;
    bool closed_ = false;
    bool failed_ = false;
    // The journal stands in "journal.txt", the last run's aside until a change is made.
    bool begun_ = false;
    std::uint64_t changes_ = 0;
    // Every record on the disk, in order: what a rollback works from.
    std::vector<JournalRecord> records_;
    // Writes not yet on the disk: they go with the next batch, or the end.
    std::vector<JournalRecord> wrote_;
    // Paths (relative) whose content is the run's own: made by it, or freed
    // by moving the old content aside.
    std::unordered_map<std::string, bool> own_;
    // Old files announced for moving aside, by relative path, with their store ids.
    std::unordered_map<std::string, std::uint64_t> planned_;
};

enum class JournalKind { None, Open, Closed };
// Whether the game folder holds a journal, and whether its run ended (and no
// undo of it began).
JournalKind journalKind(const AppState& state);
// The same for a game folder given by its path; reads, never writes.
JournalKind journalKindIn(const std::string& gameDir);

// The suffix of a file while it is written, before it takes its name: no
// loader picks up a half-written "*.dll".
inline constexpr char kPartSuffix[] = ".tvpart";

}  // namespace tervalis
