/*
 * Undoes what a run did to a game folder, from the run's journal and the store of files it moved
 * aside. rollBackJournal() reads the journal, checks paths, store and changed files, and only then
 * lets Pass undo the records from the last to the first, with a mark in the journal after each. A
 * pass cut short is taken up again below its last mark. Journal and store belong together: both
 * are removed after a whole pass, or setAsideJournal() moves both away. rollBackRecords() runs the
 * same pass on records given to it.
 */
#include "state/journal_rollback.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_set>

#include "platform/path_identity.h"
#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/crash_point.h"
#include "state/file_basics.h"
#include "state/file_crc.h"
#include "state/run_journal.h"

namespace tervalis {

namespace {

// A link counts even when it leads nowhere: it still takes the name.
bool exists(const std::string& path) {
    return platform::pathExists(path) || platform::isLink(path);
}

// Whatever stands at the path: a file or a link goes, a folder with everything
// in it; a link is never followed.
void removeWhatever(const std::string& path) {
    if (platform::isDirectory(path) && !platform::isLink(path)) {
        for (const platform::DirEntry& entry :
             platform::listDirectory(path).value_or(std::vector<platform::DirEntry>{})) {
            removeWhatever(path + platform::kSeparator + entry.name);
        }
        platform::removeDirectory(path);
    } else if (platform::isLink(path)) {
        platform::removeLink(path);
    } else {
        platform::removeFile(path);
    }
}

std::string journalReadProblem(platform::PlainFileFault fault) {
    switch (fault) {
        case platform::PlainFileFault::TooLarge:
            return "too large";
        case platform::PlainFileFault::NotPlain:
            return "not a plain file";
        case platform::PlainFileFault::Outside:
            return "outside the game folder";
        case platform::PlainFileFault::Missing:
        case platform::PlainFileFault::CannotRead:
            break;
    }
    return "unreadable";
}

std::string full(const AppState& state, const std::string& relative) {
    return state.gameDir + platform::kSeparator + relative;
}

std::string storeFolder(const AppState& state) {
    return cacheFilePath(state, kStoreFolderName);
}

// "Installcache/switched-off" itself: the folder a switch makes and its undo
// removes, the one record that may rest on the cache folder's top.
bool isSwitchFolder(const std::string& relative) {
    const std::string folder = std::string(kCacheFolder + 1) + "/" + kSwitchedOffFolderName;
    return relative.size() == folder.size() &&
           std::equal(folder.begin(), folder.end(), relative.begin(), [](char a, char b) {
               return a == '/' ? (b == '/' || b == '\\')
                               : std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
           });
}

// The cache folder is reached only by its own name, and never at its top but
// for the switch folder itself: a link elsewhere must not bring a record to the
// settings or the packages.
bool intoTheCache(const AppState& state, const std::string& relative, const std::string& real) {
    // True means refuse. With "addons" a link to the cache folder, "addons\x.dll" resolves into it
    // without naming it and is refused; "Installcache\rb" rests on the top and is refused too,
    // while "Installcache\switched-off" is let through. A folder that resolves outside the cache
    // folder is no matter here.
    const auto cacheReal = platform::realPath(gamePath(state, kCacheFolder));
    if (!cacheReal || !platform::isSameOrBeneath(real, *cacheReal)) {
        return false;
    }
    const std::string name(kCacheFolder + 1);
    const bool named = relative.size() > name.size() &&
                       (relative[name.size()] == '/' || relative[name.size()] == '\\') &&
                       std::equal(name.begin(), name.end(), relative.begin(), [](char a, char b) {
                           return std::tolower(static_cast<unsigned char>(a)) ==
                                  std::tolower(static_cast<unsigned char>(b));
                       });
    return !named || (real == *cacheReal && !isSwitchFolder(relative));
}

// The nearest folder on the way to the path that exists, resolved, must lie in
// the game folder: links that stay inside are fine, one that leads out is not.
// Asked when the record is applied, after the records before it were.
bool resolvesInside(const AppState& state, const std::string& relative) {
    // Starts at the parent: the last part is what the record itself moves or removes, so it may be
    // a link. With the game folder "C:\G" and "addons\x.dll", "C:\G\addons" is asked first; when
    // it does not exist, the walk ends at "C:\G", which only has to resolve.
    const auto gameReal = platform::realPath(state.gameDir);
    std::string folder = full(state, relative);
    while (true) {
        const auto cut = folder.find_last_of(platform::kSeparator);
        if (cut == std::string::npos || cut < state.gameDir.size()) {
            return false;
        }
        folder.resize(cut);
        if (folder.size() <= state.gameDir.size()) {
            return gameReal.has_value();
        }
        if (exists(folder)) {
            const auto real = platform::realPath(folder);
            return gameReal && real && platform::isSameOrBeneath(*real, *gameReal) &&
                   !intoTheCache(state, relative, *real);
        }
    }
}

// The store must be a plain folder inside the cache folder: a link there would
// bring files from elsewhere into the game folder.
bool storeIsPlain(const AppState& state) {
    const std::string store = storeFolder(state);
    if (!exists(store)) {
        return true;
    }
    const auto cacheReal = platform::realPath(gamePath(state, kCacheFolder));
    const auto real = platform::realPath(store);
    return !platform::isLink(store) && platform::isDirectory(store) && cacheReal && real &&
           platform::isSameOrBeneath(*real, *cacheReal) && *real != *cacheReal;
}

std::string stored(const AppState& state, const JournalRecord& record) {
    return storeFolder(state) + platform::kSeparator + record.second;
}

// A move whose file is neither in the store nor still at its path: taken away
// by someone since. Older journals keep no identity; a move of theirs without
// its stored file is taken as never made.
bool missingFromStore(const AppState& state, const JournalRecord& record) {
    if (record.kind != 'M' || exists(stored(state, record)) || !record.identity) {
        return false;
    }
    // The same file still or again at its path means that the move was written down but not made,
    // or was undone before its mark reached the disk. Then nothing is missing.
    return platform::pathIdentity(full(state, record.path)) != record.identity;
}

// What the run left at each path it wrote or deleted: its own bytes, or nothing.
struct Left {
    bool absent = false;
    bool known = false;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// Replays the records forward, so that the last word on a path wins. M on a.dll and then W on it
// leaves the written bytes; N from a.dll to b.dll hands what is known of a.dll to b.dll and leaves
// a.dll absent.
std::map<std::string, Left> whatTheRunLeft(const std::vector<JournalRecord>& records) {
    std::map<std::string, Left> left;
    for (const JournalRecord& record : records) {
        switch (record.kind) {
            case 'M':
                left[record.path] = {true, true, 0, 0};
                break;
            case 'W':
                left[record.path] = {false, true, record.size, record.crc};
                break;
            case 'N': {
                const auto from = left.find(record.path);
                left[record.second] = from != left.end() ? from->second : Left{};
                left[record.path] = {true, true, 0, 0};
                break;
            }
            default:
                // emplace() does not touch an entry already there: C and R only add a path as
                // unknown, which changedSince() does not compare.
                left.emplace(record.path, Left{});
                break;
        }
    }
    return left;
}

std::vector<std::string> changedSince(const AppState& state,
                                      const std::vector<JournalRecord>& records) {
    std::vector<std::string> changed;
    for (const auto& [relative, left] : whatTheRunLeft(records)) {
        const std::string path = full(state, relative);
        // Something gone since needs no keeping. What gets listed is a path where the run left
        // nothing but something now stands, or one with other bytes than the run wrote.
        if (!left.known || !exists(path)) {
            continue;
        }
        if (left.absent) {
            changed.push_back(relative);
            continue;
        }
        const auto size = platform::fileSize(path);
        // Size first: the CRC needs the file's content and is worked out only when the sizes
        // agree.
        if (!size || *size != left.size || crc32OfFile(path) != left.crc) {
            changed.push_back(relative);
        }
    }
    return changed;
}

std::string dateText() {
    const platform::LocalDate date = platform::today();
    const auto twoDigits = [](int value) {
        return std::string(value < 10 ? "0" : "") + std::to_string(value);
    };
    // The month counts from 0: month 2 and day 5 give "0305" after the year.
    return std::to_string(date.year) + twoDigits(date.month + 1) + twoDigits(date.day);
}

// One pass over the records from the last not yet put back to the first.
class Pass {
  public:
    // The mark function is called with a record's index once it is applied, never in a dry run;
    // when it returns false, the pass ends.
    Pass(AppState& state, bool dryRun, std::function<bool(std::size_t)> mark)
        : state_(state), dryRun_(dryRun), mark_(std::move(mark)) {}

    // False at the first record that cannot be applied.
    bool run(const std::vector<JournalRecord>& records, std::size_t pending,
             RollbackReport& report) {
        // Last to first, as later records rest on earlier ones: a file goes before the folder made
        // for it. With pending 3 this visits 2, 1 and 0; with 0, nothing.
        for (std::size_t index = pending; index-- > 0;) {
            const JournalRecord& record = records[index];
            // A write needs no undoing of its own: the record that made the path or moved the old
            // file away clears it. It gets no mark, which parseJournal() allows for writes alone.
            if (record.kind == 'W') {
                continue;
            }
            named_.insert(record.path);
            if (record.kind == 'N') {
                named_.insert(record.second);
            }
            if (!resolvesInside(state_, record.path) ||
                (record.kind == 'N' && !resolvesInside(state_, record.second))) {
                report.outcome = RollbackOutcome::Refused;
                report.problem = record.path;
                return false;
            }
            // Applied first, marked after: a stop in between leaves the record unmarked, and the
            // next pass applies it again. So each case in apply() must take work already done as
            // success.
            if (!apply(record, report)) {
                report.outcome = RollbackOutcome::Failed;
                report.problem = record.path;
                return false;
            }
            if (!dryRun_) {
                reachCrashPoint(CrashPoint::RollbackStep);
                if (!mark_(index)) {
                    report.outcome = RollbackOutcome::Failed;
                    report.problem = journalFile();
                    return false;
                }
                reachCrashPoint(CrashPoint::RollbackStep);
            }
        }
        return true;
    }

    const std::unordered_set<std::string>& named() const { return named_; }

  private:
    std::string journalFile() const { return cacheFilePath(state_, kJournalFileName); }

    bool apply(const JournalRecord& record, RollbackReport& report) {
        const std::string path = full(state_, record.path);
        if (!dryRun_) {
            platform::removeFile(path + kPartSuffix);
        }
        switch (record.kind) {
            case 'C':
                if (!exists(path)) {
                    return true;
                }
                report.removed.push_back(record.path);
                if (dryRun_) {
                    return true;
                }
                if (platform::isDirectory(path) && !platform::isLink(path)) {
                    // What the game put in a folder the run made stays, and so does the folder.
                    platform::removeDirectory(path);
                    return true;
                }
                return platform::isLink(path) ? platform::removeLink(path)
                                              : platform::removeFile(path);
            case 'M': {
                const std::string from = stored(state_, record);
                // Not in the store: never moved, or put back already. What stands at the path must
                // then stay, as it may be the original file.
                if (!exists(from)) {
                    return true;
                }
                report.restored.push_back(record.path);
                if (dryRun_) {
                    return true;
                }
                // Clears what the run put there to free the name for the rename. Files changed
                // since have a kept name by then when rollBackJournal() runs with force.
                if (exists(path)) {
                    removeWhatever(path);
                }
                createDirectories(path.substr(0, path.find_last_of(platform::kSeparator)));
                return platform::renameNoReplace(from, path);
            }
            case 'N': {
                const std::string to = full(state_, record.second);
                // Nothing at the new name: never renamed, or renamed back already. With something
                // at the old name, both stay as they are.
                if (!exists(to) || exists(path)) {
                    return true;
                }
                report.restored.push_back(record.path);
                return dryRun_ || platform::renameNoReplace(to, path);
            }
            case 'R':
                // The folder comes back empty; what the run took out of it has earlier records and
                // returns later in the pass.
                if (platform::pathExists(path)) {
                    return true;
                }
                report.restored.push_back(record.path);
                if (!dryRun_) {
                    createDirectories(path);
                }
                return dryRun_ || platform::isDirectory(path);
            default:
                return true;
        }
    }

    AppState& state_;
    bool dryRun_;
    std::function<bool(std::size_t)> mark_;
    std::unordered_set<std::string> named_;
};

// Beside the paths the run touched, what the game or the player has put
// since (a log, a preset) stays: named apart, one entry per folder.
std::vector<std::string> untouchedBeside(const AppState& state,
                                         const std::unordered_set<std::string>& named) {
    // The first set holds each folder above a named path, the second just its direct parent.
    // "addons\sct\a.dll" puts "addons\sct" and "addons" in the first and "addons\sct" in the
    // second, so only that folder is listed, and a folder on the way to a named path is not
    // reported as untouched.
    std::unordered_set<std::string> ancestors;
    std::set<std::string> folders;
    for (const std::string& path : named) {
        for (auto cut = path.find_last_of("/\\"); cut != std::string::npos && cut > 0;
             cut = path.find_last_of("/\\", cut - 1)) {
            ancestors.insert(path.substr(0, cut));
        }
        const auto cut = path.find_last_of("/\\");
        folders.insert(cut == std::string::npos ? std::string() : path.substr(0, cut));
    }
    std::vector<std::string> untouched;
    for (const std::string& folder : folders) {
        const std::string path = folder.empty() ? state.gameDir : full(state, folder);
        for (const platform::DirEntry& entry :
             platform::listDirectory(path).value_or(std::vector<platform::DirEntry>{})) {
            const std::string child =
                folder.empty() ? entry.name : folder + platform::kSeparator + entry.name;
            if (named.count(child) == 0 && ancestors.count(child) == 0 &&
                !(folder.empty() && entry.name == kCacheFolder + 1)) {
                untouched.push_back(child);
            }
        }
    }
    return untouched;
}

// A torn last line was never acted on, but marks appended to it would join it
// into a line no reading takes: the journal is first replaced by its whole lines.
bool dropTornLine(const std::string& journalFile, const std::string& text, std::size_t wholeBytes) {
    if (wholeBytes == text.size()) {
        return true;
    }
    const std::string part = journalFile + kPartSuffix;
    std::FILE* file = platform::openForReplace(part);
    if (file == nullptr) {
        return false;
    }
    // On the disk before the rename, or a power cut could leave the journal's name on a file
    // without its content. When either step fails, the old journal stays in place.
    const bool written =
        std::fwrite(text.data(), 1, wholeBytes, file) == wholeBytes && platform::flushToDisk(file);
    std::fclose(file);
    if (!written || !platform::renameReplace(part, journalFile)) {
        platform::removeFile(part);
        return false;
    }
    return true;
}

}  // namespace

void removeJournalAndStore(AppState& state) {
    // Journal first: a stop after it leaves a store that no journal speaks of, while the other
    // order could leave a journal whose files are gone.
    platform::removeFile(cacheFilePath(state, kJournalFileName));
    if (storeIsPlain(state)) {
        removeWhatever(storeFolder(state));
    }
}

std::string keptName(const std::string& path, const std::string& date) {
    // Tries the name with the date, then with "-2", "-3" and so on until one is free, so that
    // copies of one day stay side by side.
    const std::string base = path + kKeptMark + date;
    std::string name = base;
    for (int n = 2; exists(name); ++n) {
        name = base + "-" + std::to_string(n);
    }
    return name;
}

std::string keptNameToday(const std::string& path) {
    return keptName(path, dateText());
}

JournalReading readJournal(const AppState& state, const JournalLimits& limits, std::string* text) {
    platform::PlainFileFault fault{};
    const auto read = platform::readPlainFile(cacheFilePath(state, kJournalFileName), state.gameDir,
                                              limits.maxJournalBytes, fault);
    JournalReading reading;
    if (!read) {
        reading.problem = journalReadProblem(fault);
        return reading;
    }
    reading = parseJournal(*read, limits);
    // Filled even when parseJournal() refused the text; left as it was when the file could not be
    // read.
    if (text != nullptr) {
        *text = *read;
    }
    return reading;
}

// Up to the renames under force the code only looks, so a refusal before them leaves the folder's
// files as they were. From there the order matters: changed files aside, torn line off, pass line
// on the disk, records undone, journal and store removed.
RollbackReport rollBackJournal(AppState& state, const RollbackOptions& options) {
    // A put-back that went even part of the way changed the folder.
    const FolderChangeCounted counted(state, !options.dryRun);
    RollbackReport report;
    const std::string journalFile = cacheFilePath(state, kJournalFileName);
    std::string text;
    const JournalReading reading = readJournal(state, options.limits, &text);
    if (!reading.journal) {
        report.outcome = RollbackOutcome::Damaged;
        report.problem = reading.problem;
        return report;
    }
    const ParsedJournal& journal = *reading.journal;
    report.resumed = journal.passBegun;
    if (!storeIsPlain(state)) {
        report.outcome = RollbackOutcome::Refused;
        report.problem = std::string(kCacheFolder + 1) + platform::kSeparator + kStoreFolderName;
        return report;
    }
    // Goes over the pending records before the first is undone, so that a path leading out or a
    // missing file stops the pass while it has changed nothing. Records already marked are left
    // out: their files have left the store.
    for (std::size_t index = 0; index < journal.pending; ++index) {
        const JournalRecord& record = journal.records[index];
        if (!resolvesInside(state, record.path) ||
            (record.kind == 'N' && !resolvesInside(state, record.second))) {
            report.outcome = RollbackOutcome::Refused;
            report.problem = record.kind == 'N' && resolvesInside(state, record.path)
                                 ? record.second
                                 : record.path;
            return report;
        }
        if (missingFromStore(state, record)) {
            report.missing.push_back(record.path);
        }
    }
    if (!report.missing.empty()) {
        report.outcome = RollbackOutcome::StoreIncomplete;
        return report;
    }
    // Nothing can leave a store this user may not change: better to start nothing.
    const std::string store = storeFolder(state);
    if (!options.dryRun && exists(store) && platform::refusesWriting(store)) {
        report.outcome = RollbackOutcome::Failed;
        report.problem = std::string(kCacheFolder + 1) + platform::kSeparator + kStoreFolderName;
        return report;
    }
    // Only a run that ended has left what its records say, and only until a pass begins, since
    // that changes these paths itself.
    if (options.checkChanged && journal.closed && !journal.passBegun) {
        report.changed = changedSince(state, journal.records);
        if (!report.changed.empty() && !options.force) {
            report.outcome = RollbackOutcome::Changed;
        }
    }
    // A dry run says all it would do, changed files or not.
    if (report.outcome == RollbackOutcome::Changed && !options.dryRun) {
        return report;
    }
    if (options.force && !options.dryRun) {
        const std::string date = dateText();
        // Without this the pass would delete a changed file when it undoes a C or M record for it.
        // The kept name is reported relative to the game folder: + 1 skips the separator.
        for (const std::string& relative : report.changed) {
            const std::string path = full(state, relative);
            const std::string kept = keptName(path, date);
            if (!platform::renameNoReplace(path, kept)) {
                report.outcome = RollbackOutcome::Failed;
                report.problem = relative;
                return report;
            }
            report.kept.push_back(kept.substr(state.gameDir.size() + 1));
        }
    }
    std::FILE* marks = nullptr;
    if (!options.dryRun && dropTornLine(journalFile, text, journal.wholeBytes)) {
        marks = std::fopen(journalFile.c_str(), "ab");
    }
    // No record is undone without a journal open for marks, as the pass could not be taken up
    // again.
    if (!options.dryRun && marks == nullptr) {
        report.outcome = RollbackOutcome::Failed;
        report.problem = journalFile;
        return report;
    }
    // On the disk before the first record is undone: parseJournal() refuses marks without this
    // line, and a later call skips the search for changed files because of it. A resumed journal
    // has the line already, and a second one would be refused.
    if (marks != nullptr && !journal.passBegun) {
        const std::string line = std::string(kPassLine) + "\n";
        if (std::fputs(line.c_str(), marks) < 0 || !platform::flushToDisk(marks)) {
            std::fclose(marks);
            report.outcome = RollbackOutcome::Failed;
            report.problem = journalFile;
            return report;
        }
    }
    // In a dry run the file is null, but Pass does not call this then. The flush puts each mark on
    // the disk before the next record is undone.
    Pass pass(state, options.dryRun, [marks](std::size_t index) {
        const std::string line = undoneLine(index) + "\n";
        return std::fputs(line.c_str(), marks) >= 0 && platform::flushToDisk(marks);
    });
    // A dry run may come here with Changed, and keeps it.
    const RollbackOutcome before = report.outcome;
    const bool whole = pass.run(journal.records, journal.pending, report);
    // Closed before the journal is removed below, as Windows does not delete a file held open this
    // way.
    if (marks != nullptr) {
        std::fclose(marks);
    }
    // Journal, marks and store stay, so that a later call can go on from the record that failed.
    if (!whole) {
        return report;
    }
    report.outcome = before;
    report.untouched = untouchedBeside(state, pass.named());
    if (!options.dryRun) {
        removeJournalAndStore(state);
    }
    return report;
}

// For a caller that holds the records itself: no journal is read, and store and changed files are
// not checked beforehand, but each path is still resolved before it is touched. Journal and store
// are not removed here, and of the report only success or failure comes back.
bool rollBackRecords(AppState& state, const std::vector<JournalRecord>& records,
                     const std::function<void(std::size_t)>& mark) {
    RollbackReport report;
    Pass pass(state, false, [&mark](std::size_t index) {
        mark(index);
        return true;
    });
    return pass.run(records, records.size(), report);
}

// Counts up from 1 to the first free number: with 1 and 2 taken it gives 3. The name is relative
// to the cache folder.
std::string freeSetAsideName(const AppState& state) {
    for (int n = 1;; ++n) {
        const std::string name = kDamagedFolderPrefix + std::to_string(n);
        if (!exists(cacheFilePath(state, name))) {
            return name;
        }
    }
}

// Moves journal and store together into a new folder and gives its path relative to the game
// folder. Either may be absent. When a step fails, those before it are taken back and nothing is
// returned.
std::optional<std::string> setAsideJournal(AppState& state) {
    const std::string name = freeSetAsideName(state);
    const std::string folder = cacheFilePath(state, name);
    if (!platform::makeDirectory(folder)) {
        return std::nullopt;
    }
    const std::string journal = cacheFilePath(state, kJournalFileName);
    if (exists(journal) &&
        !platform::renameNoReplace(journal, folder + platform::kSeparator + kJournalFileName)) {
        platform::removeDirectory(folder);
        return std::nullopt;
    }
    // The store never stays behind without its journal: a new run would delete it.
    const std::string store = storeFolder(state);
    if (exists(store) &&
        !platform::renameNoReplace(store, folder + platform::kSeparator + kStoreFolderName)) {
        // The journal goes back before the folder is removed, so that it is beside its store again
        // and the folder is empty.
        platform::renameNoReplace(folder + platform::kSeparator + kJournalFileName, journal);
        platform::removeDirectory(folder);
        return std::nullopt;
    }
    return std::string(kCacheFolder + 1) + platform::kSeparator + name;
}

}  // namespace tervalis
