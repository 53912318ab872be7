#include "state/run_journal.h"

#include <functional>

#include "platform/path_identity.h"
#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/crash_point.h"
#include "state/file_crc.h"
#include "state/journal_rollback.h"

namespace tervalis {

namespace {

std::string journalPath(const AppState& state) {
    return cacheFilePath(state, kJournalFileName);
}

std::string storeFolder(const AppState& state) {
    return cacheFilePath(state, kStoreFolderName);
}

std::string nextJournalPath(const AppState& state) {
    return cacheFilePath(state, kNextJournalFileName);
}

std::string lastUndoFolder(const AppState& state) {
    return cacheFilePath(state, kLastUndoFolderName);
}

// A link counts as present even where pathExists reports nothing, so a path occupied by a link is
// not taken for a free one.
bool exists(const std::string& path) {
    return platform::pathExists(path) || platform::isLink(path);
}

// An earlier run's store; a link there is removed as a link.
void removeStore(const std::string& path) {
    if (platform::isLink(path)) {
        platform::removeLink(path);
        return;
    }
    for (const platform::DirEntry& entry :
         platform::listDirectory(path).value_or(std::vector<platform::DirEntry>{})) {
        const std::string child = path + platform::kSeparator + entry.name;
        if (entry.kind == platform::EntryKind::Directory) {
            removeStore(child);
        } else if (entry.kind == platform::EntryKind::Link) {
            platform::removeLink(child);
        } else {
            platform::removeFile(child);
        }
    }
    platform::removeDirectory(path);
}

}  // namespace

Result<std::unique_ptr<RunJournal>, JournalStartFault> RunJournal::start(AppState& state,
                                                                         const std::string& kind) {
    // Only a closed journal's store may go: anything else still holds files
    // a recovery needs.
    if (journalKind(state) == JournalKind::Open) {
        return Error<JournalStartFault>{JournalStartFault::EarlierRunOpen, journalPath(state)};
    }
    // A file where the store goes would stop the run at its first change.
    const std::string store = storeFolder(state);
    if (exists(store) && !platform::isLink(store) && !platform::isDirectory(store)) {
        return Error<JournalStartFault>{JournalStartFault::Unwritable, store};
    }
    // The last run's journal and store stay as they are until this run's first
    // change: a run that ends before it, or is cut short, leaves its undo.
    const std::string next = nextJournalPath(state);
    std::FILE* file = platform::openForReplace(next);
    if (file == nullptr) {
        return Error<JournalStartFault>{JournalStartFault::Unwritable, next};
    }
    std::unique_ptr<RunJournal> journal(new RunJournal(state, file));
    try {
        journal->writeLines({beginLine(kind)});
    } catch (const JournalWriteFailed&) {
        journal.reset();
        platform::removeFile(next);
        return Error<JournalStartFault>{JournalStartFault::Unwritable, next};
    }
    return Result<std::unique_ptr<RunJournal>, JournalStartFault>(std::move(journal));
}

// Just before the run's first change its journal takes the last run's place,
// whose journal and store wait aside, in that order, until a change is made.
// The store is always this run's own when its journal is in place: a record
// of this run never meets a file of the last.
void RunJournal::beginChanges() {
    if (begun_) {
        return;
    }
    if (failed_ || file_ == nullptr) {
        throw JournalWriteFailed{};
    }
    std::fclose(file_);
    file_ = nullptr;
    const std::string journal = journalPath(state_);
    const std::string store = storeFolder(state_);
    const std::string aside = lastUndoFolder(state_);
    const std::string lastJournal = aside + platform::kSeparator + kJournalFileName;
    const std::string lastStore = aside + platform::kSeparator + kStoreFolderName;
    // What a process cut short left aside is no undo any more.
    removeStore(aside);
    const bool setAside = (!exists(journal) && !exists(store)) ||
                          (platform::makeDirectory(aside) &&
                           (!exists(journal) || platform::renameNoReplace(journal, lastJournal)) &&
                           (!exists(store) || platform::renameNoReplace(store, lastStore)));
    const bool made = setAside && platform::makeDirectory(store);
    begun_ = made && platform::renameNoReplace(nextJournalPath(state_), journal);
    file_ = begun_ ? std::fopen(journal.c_str(), "ab") : nullptr;
    if (file_ == nullptr) {
        failed_ = true;
        if (made && !begun_) {
            platform::removeDirectory(store);
        }
        putTheLastUndoBack();
        begun_ = false;
        throw JournalWriteFailed{};
    }
}

// This run's journal and store go, then the last run's journal comes back
// before its store: a journal never meets another run's store with files in it.
void RunJournal::putTheLastUndoBack() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    const std::string journal = journalPath(state_);
    const std::string store = storeFolder(state_);
    const std::string aside = lastUndoFolder(state_);
    const std::string lastJournal = aside + platform::kSeparator + kJournalFileName;
    const std::string lastStore = aside + platform::kSeparator + kStoreFolderName;
    platform::removeFile(nextJournalPath(state_));
    if (begun_) {
        platform::removeFile(journal);
        removeStore(store);
    }
    if (exists(lastJournal) && !exists(journal)) {
        platform::renameNoReplace(lastJournal, journal);
    }
    if (exists(lastStore) && !exists(store)) {
        platform::renameNoReplace(lastStore, store);
    }
    platform::removeDirectory(aside);
}

RunJournal::RunJournal(AppState& state, std::FILE* file) : state_(state), file_(file) {}

// Closing the stream adds no end record: a journal dropped without close or rollBack stays open on
// disk and blocks the next start.
RunJournal::~RunJournal() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

// A batch reaches the disk whole before any change it announces; a test build
// may end the process half way through it.
void RunJournal::writeLines(const std::vector<std::string>& lines) {
    // A failure is sticky: once one batch fails, each later one throws too, so no change can
    // follow an unrecorded one.
    if (failed_ || file_ == nullptr) {
        throw JournalWriteFailed{};
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    // The first half is flushed out of the stream before the crash point, so ending the process
    // there leaves a torn batch. Nine bytes go out as four, then five.
    const std::size_t half = text.size() / 2;
    bool ok = std::fwrite(text.data(), 1, half, file_) == half && std::fflush(file_) == 0;
    if (ok) {
        reachCrashPoint(CrashPoint::JournalWrite);
        ok = std::fwrite(text.data() + half, 1, text.size() - half, file_) == text.size() - half &&
             platform::flushToDisk(file_);
    }
    if (!ok) {
        failed_ = true;
        throw JournalWriteFailed{};
    }
}

void RunJournal::write(std::vector<JournalRecord> records) {
    // Queued W records go ahead of the new ones, keeping the order in which things happened: a
    // file's W precedes the N that renames it.
    std::vector<JournalRecord> batch = std::move(wrote_);
    wrote_.clear();
    for (JournalRecord& record : records) {
        batch.push_back(std::move(record));
    }
    std::vector<std::string> lines;
    lines.reserve(batch.size());
    for (const JournalRecord& record : batch) {
        lines.push_back(journalLine(record));
    }
    writeLines(lines);
    // records_ grows only after the flush succeeded, so a rollback never works from an intent that
    // failed to reach the disk.
    for (JournalRecord& record : batch) {
        records_.push_back(std::move(record));
    }
}

void RunJournal::changed() {
    // The last run's undo goes with this run's first change.
    if (changes_++ == 0) {
        removeStore(lastUndoFolder(state_));
    }
    reachCrashPoint(CrashPoint::Change);
}

// Strips the game folder and its separator, so with game folder "/g" the path "/g/bin/a.dll" gives
// "bin/a.dll". A path without that prefix comes back unchanged.
std::string RunJournal::relative(const std::string& path) const {
    const std::string base = state_.gameDir + platform::kSeparator;
    return path.compare(0, base.size(), base) == 0 ? path.substr(base.size()) : path;
}

std::string RunJournal::storePath(std::uint64_t id) const {
    return storeFolder(state_) + platform::kSeparator + std::to_string(id);
}

// What is moved aside is known by its identity: the undo can then tell a file
// taken from the store from one that never left its place.
JournalRecord RunJournal::moveRecord(const std::string& relativePath, std::uint64_t id) const {
    JournalRecord record{'M', relativePath, std::to_string(id), std::nullopt, 0, 0};
    // The identity has to be read while the file is still in its place, so this runs before the
    // rename.
    record.identity = platform::pathIdentity(state_.gameDir + platform::kSeparator + relativePath);
    return record;
}

bool RunJournal::moveAside(const std::string& path) {
    const std::string relativePath = relative(path);
    std::uint64_t id = 0;
    const auto plan = planned_.find(relativePath);
    if (plan != planned_.end()) {
        id = plan->second;
        planned_.erase(plan);
    } else {
        id = nextId_++;
        write({moveRecord(relativePath, id)});
    }
    beginChanges();
    if (!platform::renameNoReplace(path, storePath(id))) {
        return false;
    }
    own_[relativePath] = true;
    changed();
    return true;
}

bool RunJournal::removeFile(const std::string& path) {
    if (!exists(path)) {
        return true;
    }
    if (own_.count(relative(path)) != 0) {
        beginChanges();
        const bool removed =
            platform::isLink(path) ? platform::removeLink(path) : platform::removeFile(path);
        if (removed) {
            changed();
        }
        return removed;
    }
    if (platform::refusesDeletion(path) ||
        (platform::isDirectory(path) && !platform::isLink(path))) {
        return false;
    }
    return moveAside(path);
}

bool RunJournal::removeTree(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    if (platform::isLink(folder)) {
        return removeFile(folder);
    }
    if (!platform::listDirectory(folder)) {
        return false;
    }
    // Files in listing order, each folder after what is beneath it.
    std::vector<std::pair<std::string, bool>> order;  // path, is a folder
    std::function<bool(const std::string&)> walk = [&](const std::string& path) {
        bool emptied = true;
        for (const platform::DirEntry& entry :
             platform::listDirectory(path).value_or(std::vector<platform::DirEntry>{})) {
            const std::string child = path + platform::kSeparator + entry.name;
            if (entry.kind == platform::EntryKind::Directory) {
                emptied = walk(child) && emptied;
            } else if (own_.count(relative(child)) == 0 && platform::refusesDeletion(child)) {
                emptied = false;
            } else {
                order.emplace_back(child, false);
            }
        }
        if (emptied) {
            order.emplace_back(path, true);
        }
        return emptied;
    };
    walk(folder);
    std::vector<JournalRecord> records;
    std::vector<std::uint64_t> ids;
    for (const auto& [path, isFolder] : order) {
        const std::string relativePath = relative(path);
        if (own_.count(relativePath) != 0) {
            ids.push_back(0);
        } else if (isFolder) {
            records.push_back({'R', relativePath, "", std::nullopt, 0, 0});
            ids.push_back(0);
        } else {
            ids.push_back(nextId_++);
            records.push_back(moveRecord(relativePath, ids.back()));
        }
    }
    write(std::move(records));
    if (!order.empty()) {
        beginChanges();
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& [path, isFolder] = order[i];
        bool done = false;
        if (isFolder) {
            done = platform::removeDirectory(path);
        } else if (ids[i] == 0) {
            done = platform::isLink(path) ? platform::removeLink(path) : platform::removeFile(path);
        } else if (platform::renameNoReplace(path, storePath(ids[i]))) {
            own_[relative(path)] = true;
            done = true;
        }
        if (done) {
            changed();
        }
    }
    return true;
}

void RunJournal::willCreate(const std::vector<std::string>& paths) {
    std::vector<JournalRecord> records;
    for (const std::string& path : paths) {
        const std::string relativePath = relative(path);
        if (!exists(path) && own_.count(relativePath) == 0) {
            records.push_back({'C', relativePath, "", std::nullopt, 0, 0});
        }
    }
    if (!records.empty()) {
        // write takes its vector by value, so this passes a copy and records can still be read
        // below.
        write(records);
        for (const JournalRecord& record : records) {
            own_[record.path] = true;
        }
    }
}

// New paths get a C record and existing writable files an M record with a reserved store id.
// Existing folders and files that refuse writing get none; clearForWrite later turns the latter
// down. The local maps catch a path listed twice.
void RunJournal::planWrites(const std::vector<std::string>& files,
                            const std::vector<std::string>& folders) {
    std::vector<JournalRecord> records;
    std::unordered_map<std::string, std::uint64_t> planned;
    std::unordered_map<std::string, bool> own;
    const auto announce = [&](const std::string& path, bool file) {
        const std::string relativePath = relative(path);
        if (own_.count(relativePath) != 0 || own.count(relativePath) != 0 ||
            planned_.count(relativePath) != 0 || planned.count(relativePath) != 0) {
            return;
        }
        if (!exists(path)) {
            records.push_back({'C', relativePath, "", std::nullopt, 0, 0});
            own[relativePath] = true;
        } else if (file && !platform::isDirectory(path) && !platform::refusesWriting(path)) {
            // The map and the record must carry the same id, so nextId_ advances only in the next
            // statement.
            planned[relativePath] = nextId_;
            records.push_back(moveRecord(relativePath, nextId_++));
        }
    };
    for (const std::string& folder : folders) {
        announce(folder, false);
    }
    for (const std::string& file : files) {
        announce(file, true);
    }
    if (!records.empty()) {
        write(std::move(records));
    }
    // Known as announced only once the records are on the disk.
    own_.insert(own.begin(), own.end());
    planned_.insert(planned.begin(), planned.end());
}

bool RunJournal::makeFolder(const std::string& path) {
    if (platform::pathExists(path)) {
        return true;
    }
    willCreate({path});
    beginChanges();
    if (!platform::makeDirectory(path)) {
        return false;
    }
    changed();
    return true;
}

bool RunJournal::clearForWrite(const std::string& path) {
    // The caller writes the file next.
    if (!exists(path)) {
        willCreate({path});
        beginChanges();
        return true;
    }
    if (own_.count(relative(path)) != 0) {
        return removeFile(path);
    }
    if (platform::refusesWriting(path) || platform::isDirectory(path)) {
        return false;
    }
    return moveAside(path);
}

bool RunJournal::rename(const std::string& from, const std::string& to) {
    if (!exists(from) || exists(to)) {
        return false;
    }
    write({{'N', relative(from), relative(to), std::nullopt, 0, 0}});
    beginChanges();
    if (!platform::renameNoReplace(from, to)) {
        return false;
    }
    const auto own = own_.find(relative(from));
    if (own != own_.end()) {
        own_.erase(own);
        own_[relative(to)] = true;
    }
    changed();
    return true;
}

// The record is only queued and reaches the disk with the next write or close, which spares a
// flush per file.
void RunJournal::wrote(const std::string& path, std::uint64_t size, std::uint32_t crc) {
    wrote_.push_back({'W', relative(path), "", std::nullopt, size, crc});
    changed();
}

void RunJournal::wroteFile(const std::string& path) {
    const auto size = platform::fileSize(path);
    const auto crc = crc32OfFile(path);
    // If the file cannot be read back, no W record is queued, but the change still counts.
    if (size && crc) {
        wrote_.push_back({'W', relative(path), "", std::nullopt, *size, *crc});
    }
    changed();
}

void RunJournal::close() {
    if (closed_) {
        return;
    }
    if (changes_ == 0) {
        putTheLastUndoBack();
        closed_ = true;
        return;
    }
    write({});
    writeLines({kEndLine});
    closed_ = true;
}

bool RunJournal::rollBack() {
    if (!begun_) {
        putTheLastUndoBack();
        closed_ = true;
        return true;
    }
    // The marks go to the same file as far as it still takes them; what
    // is put back comes from the records held here, never from re-reading it.
    if (file_ != nullptr && !failed_) {
        const std::string line = std::string(kPassLine) + "\n";
        if (std::fputs(line.c_str(), file_) < 0 || !platform::flushToDisk(file_)) {
            failed_ = true;
        }
    }
    const bool whole = rollBackRecords(state_, records_, [this](std::size_t index) {
        if (file_ == nullptr || failed_) {
            return;
        }
        const std::string line = undoneLine(index) + "\n";
        if (std::fputs(line.c_str(), file_) < 0 || !platform::flushToDisk(file_)) {
            failed_ = true;
        }
    });
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (whole && changes_ == 0) {
        putTheLastUndoBack();
    } else if (whole) {
        removeJournalAndStore(state_);
    }
    closed_ = true;
    return whole;
}

JournalKind journalKind(const AppState& state) {
    return journalKindIn(state.gameDir);
}

// Asked every frame by the window: only the journal's last record is read.
// After an end record, marks of an undo make the journal open again: that
// undo is finished as a recovery.
JournalKind journalKindIn(const std::string& gameDir) {
    const std::string path =
        gameDir + platform::nativePath(std::string(kCacheFolder) + "\\" + kJournalFileName);
    // Anything but a plain file there (a pipe would hold every caller for
    // ever) is a journal that cannot be read: an open one, which stops runs.
    const platform::PlainFile opened = platform::openPlainFile(path, gameDir);
    std::FILE* file = opened.stream;
    if (file == nullptr) {
        return opened.fault == platform::PlainFileFault::Missing ? JournalKind::None
                                                                 : JournalKind::Open;
    }
    char tail[3] = {};
    const bool closed = std::fseek(file, -3, SEEK_END) == 0 &&
                        std::fread(tail, 1, sizeof tail, file) == sizeof tail && tail[0] == '\n' &&
                        tail[1] == 'E' && tail[2] == '\n';
    std::fclose(file);
    return closed ? JournalKind::Closed : JournalKind::Open;
}

}  // namespace tervalis
