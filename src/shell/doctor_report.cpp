/*
 * Examines a game folder and returns a DoctorReport of its settings, packages, files and problems.
 * Files are told by content, not by name: readPackages indexes the entries of the cached archives
 * by stamp, lookAtFiles matches the files on disk against that index, and judgeFiles compares the
 * outcome with the layout the settings call for. buildDoctorReport drives this in a fixed order,
 * because later steps read what earlier ones put in the report: the journal check needs the lock's
 * state, and judgeFiles needs the list of switched-off files.
 */
#include "shell/doctor_report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "install/addon_switch.h"
#include "install/expected_layout.h"
#include "install/placement.h"
#include "install/writable_folders.h"
#include "install/zip_listing.h"
#include "platform/pe_version.h"
#include "remote/local_record.h"
#include "remote/manifest.h"
#include "remote/release_record.h"
#include "remote/release_sequence.h"
#include "state/build_settings.h"
#include "state/cache_files.h"
#include "state/device_names.h"
#include "state/journal_rollback.h"
#include "state/md5.h"
#include "state/run_journal.h"
#include "state/settings.h"

namespace tervalis {

namespace {

// 16 MiB (16 times 1,048,576 bytes), the limit handed to the read of the saved record.
constexpr std::uint64_t kMaxRecordBytes = std::uint64_t{16} << 20;
// Far beyond any add-on DLL; a larger file is no add-on.
constexpr std::uint64_t kMaxDllBytes = std::uint64_t{256} << 20;
// The names the game's Direct3D chain loads from the game folder and bin64.
constexpr std::array<const char*, 5> kChainNames = {"d3d9.dll", "dxgi.dll", "d3d11.dll",
                                                    "d3d9_chainload.dll", "d3d9_mchain.dll"};
// These are names inside the packages, not places on disk: a file is recognised as arcdps or the
// loader by its content, whatever it is called in the game folder.
constexpr const char* kArcdpsEntry = "d3d9.dll";
constexpr const char* kLoaderEntry = "addonLoader.dll";

using Stamp = EntryStamp;

// One answer to the question whose bytes a file holds: the row, the entry in its archive and the
// archive's name. Equality leaves the package out, so a search can use Identity{row, entry, ""}
// without knowing the archive.
struct Identity {
    std::size_t row;
    std::string entry;
    std::string package;
    bool operator==(const Identity& other) const {
        return row == other.row && entry == other.entry;
    }
};

// Relative paths begin with a backslash, as in "\\bin64\\d3d9.dll", so they are appended without a
// separator; an empty one gives the game folder itself.
std::string native(const std::string& gameDir, const std::string& relative) {
    return gameDir + platform::nativePath(relative);
}

bool isFile(const std::string& path) {
    return platform::pathExists(path) && !platform::isDirectory(path);
}

std::string baseName(const std::string& relative) {
    const std::size_t slash = relative.find_last_of('\\');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

// "\\bin64\\d3d9.dll" gives "\\bin64", while "\\d3d9.dll" gives the empty string, which stands for
// the game folder in the comparisons below.
std::string folderOf(const std::string& relative) {
    const std::size_t slash = relative.find_last_of('\\');
    return slash == std::string::npos ? "" : relative.substr(0, slash);
}

bool endsWithDll(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    // Only the last four characters are lowered, so "X.DLL" passes. The lambda takes an unsigned
    // char because tolower is undefined for negative values, which a plain char can hold for bytes
    // above 127.
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".dll";
}

// Days since 1970-01-01 of a civil date (month 1 to 12).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // therefore belong to the year before. For 1970-01-01 the year becomes 1969, the era 4 and
    // yearOfEra 369.
    year -= month <= 2 ? 1 : 0;
    // An era is 400 years, or 146097 days. Integer division rounds toward zero, so 399 is taken
    // off a negative year to round down instead.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // March becomes month 0 and February month 11. The -3 wraps in unsigned arithmetic and the sum
    // wraps back, so the result is right. 1970-01-01 gives (153 * 10 + 2) / 5 + 0 = 306.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The last term moves day 0 to 1970-01-01: there dayOfEra is 135080, and 4 * 146097 + 135080 -
    // 719468 is 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// The record's age in whole days from its "YYYY-MM-DD..." creation time.
std::optional<std::int64_t> ageInDays(const std::string& createdAt,
                                      const platform::LocalDate& today) {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    // The three numbers must be read and lie in range, or there is no age at all. Whatever follows
    // the date, such as a time, is ignored.
    if (std::sscanf(createdAt.c_str(), "%4d-%2u-%2u", &year, &month, &day) != 3 || month < 1 ||
        month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    // LocalDate counts months from 0, the record's text from 1, hence the + 1 on one side only. A
    // record of 2024-02-28 seen on 2024-03-01 is 2 days old, and one dated after today gives a
    // negative age.
    return daysFromCivil(today.year, static_cast<unsigned>(today.month + 1),
                         static_cast<unsigned>(today.day)) -
           daysFromCivil(year, month, day);
}

DoctorReport::LockState probeLock(const std::string& gameDir) {
    const std::string path =
        native(gameDir, std::string(kCacheFolder) + "\\" + kInstallLockFileName);
    // lockFile makes a missing file: with none there, no run can hold it.
    if (!isFile(path)) {
        return DoctorReport::LockState::NoLockFile;
    }
    bool busy = false;
    // Taking the lock is the test itself, and it is given back at once so that a run can start.
    // When it cannot be taken, `busy` separates another holder from an error of some other kind,
    // which is reported as Unknown.
    if (const auto handle = platform::lockFile(path, busy)) {
        platform::unlockFile(*handle);
        return DoctorReport::LockState::Free;
    }
    return busy ? DoctorReport::LockState::Held : DoctorReport::LockState::Unknown;
}

// What the other DirectX mode can place at a path, with or without arcdps.
using Placements = std::map<std::string, std::vector<PlacedFile>>;

// A row no package of the cache was taken for: its content is still known.
constexpr std::size_t kNoRow = kPluginCount;

using ZipEntries = std::vector<std::pair<std::string, Stamp>>;

// The packages at hand, their entries, and which entries a content can be.
struct Packages {
    // A row can have a name here although its archive could not be read; `readable` tells the two
    // cases apart.
    std::array<std::string, kPluginCount> names;
    PackageEntries entries;
    // The same bytes can be several entries, in one archive or in different ones, so each stamp
    // leads to a list of identities.
    std::map<Stamp, std::vector<Identity>> index;
    std::array<bool, kPluginCount> readable{};

    void add(std::size_t row, const std::string& name, ZipEntries zip) {
        // kNoRow equals kPluginCount, one past the end of the per-row arrays, so both arrays are
        // touched only behind this test.
        if (row != kNoRow) {
            readable[row] = true;
        }
        for (auto& [entry, stamp] : zip) {
            // The index takes a copy of the entry's name first; the move into `entries` below
            // empties it, so the two must stay in this order.
            index[stamp].push_back(Identity{row, entry, name});
            if (row != kNoRow) {
                entries[row].push_back(std::move(entry));
            }
        }
    }
};

std::optional<ZipEntries> cachedZip(const std::string& gameDir, const std::string& name) {
    // A name that is empty or not a plain file name is turned away before it is joined to the
    // cache folder's path.
    if (name.empty() || !isPlainFileName(name)) {
        return std::nullopt;
    }
    return zipFileEntries(native(gameDir, std::string(kCacheFolder) + "\\" + name));
}

bool endsWithZip(const std::string& name) {
    std::string tail = name.size() < 4 ? "" : name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".zip";
}

// Every ZIP archive in the cache that is none of the tool's own files.
std::map<std::string, ZipEntries> cacheArchives(const std::string& gameDir) {
    // An archive that cannot be read as a ZIP is left out, and a cache folder that cannot be
    // listed gives an empty map. The map's order by name later settles ties in packageOfRow.
    std::map<std::string, ZipEntries> archives;
    for (const platform::DirEntry& entry : platform::listDirectory(native(gameDir, kCacheFolder))
                                               .value_or(std::vector<platform::DirEntry>{})) {
        if (entry.kind == platform::EntryKind::File && endsWithZip(entry.name) &&
            !isReservedCacheName(entry.name)) {
            if (auto zip = cachedZip(gameDir, entry.name)) {
                archives.emplace(entry.name, std::move(*zip));
            }
        }
    }
    return archives;
}

// Without a record, the cached package a row installs from is the one that
// holds the names its steps use; of several, the one whose bytes are where the
// row's files are.
std::optional<std::string> packageOfRow(const std::map<std::string, ZipEntries>& unclaimed,
                                        const std::vector<std::string>& nominal,
                                        const std::map<std::string, Stamp>& placed) {
    std::optional<std::string> best;
    // Starting at 0 with a strict comparison means that an archive scoring 0 is not chosen, and
    // that among equal scores the first by name wins.
    std::size_t bestScore = 0;
    for (const auto& [name, zip] : unclaimed) {
        const auto stampOf = [&zip = zip](const std::string& entry) -> std::optional<Stamp> {
            for (const auto& [candidate, stamp] : zip) {
                if (candidate == entry) {
                    return stamp;
                }
            }
            return std::nullopt;
        };
        // One point for holding the nominal names and one more for each entry whose bytes are
        // already in place. With two nominal names, an archive that has both and matches one
        // placed file scores 2; an archive lacking either name drops to 0.
        std::size_t score = 1;
        for (const std::string& entry : nominal) {
            const auto stamp = stampOf(entry);
            if (!stamp) {
                score = 0;
                break;
            }
            const auto here = placed.find(entry);
            score += here != placed.end() && here->second == *stamp ? 1 : 0;
        }
        if (score > bestScore) {
            best = name;
            bestScore = score;
        }
    }
    return best;
}

Packages readPackages(const std::string& gameDir, const std::optional<PackageRecord>& record,
                      const Layout& nominalLayout) {
    Packages packages;
    if (record) {
        for (std::size_t row = 0; row < kPluginCount; ++row) {
            packages.names[row] = record->rows[row].name;
        }
    }
    // The install opens each row's own package; without a record to name
    // them, these two go by the names the repository gives them.
    if (packages.names[kConfigurationRow].empty()) {
        packages.names[kConfigurationRow] = kConfigPackage;
    }
    if (packages.names[kD912pxy].empty()) {
        packages.names[kD912pxy] = kD912pxyStandalonePackage;
    }
    // Each archive is taken out of this map when a row claims it, so what remains can be offered
    // to rows without a name and finally indexed without a row.
    std::map<std::string, ZipEntries> unclaimed = cacheArchives(gameDir);
    for (std::size_t row = 0; row < kPluginCount; ++row) {
        const std::string& name = packages.names[row];
        const auto cached = unclaimed.find(name);
        std::optional<ZipEntries> zip;
        if (cached != unclaimed.end()) {
            zip = std::move(cached->second);
            unclaimed.erase(cached);
        } else {
            // Reached for an archive the listing passed over, such as one not ending in .zip, and
            // when an earlier row has already claimed the same name.
            zip = cachedZip(gameDir, name);
        }
        if (zip) {
            packages.add(row, name, std::move(*zip));
        }
    }
    const PackageEntries nominal = namesTheStepsUse();
    // Guessing is done only without a record. With one, a row whose package is absent stays
    // unreadable instead of being matched to another archive.
    if (!record) {
        for (std::size_t row = 0; row < kPluginCount; ++row) {
            if (!packages.names[row].empty() || nominal[row].empty()) {
                continue;
            }
            std::map<std::string, Stamp> placed;
            // Collects the stamps of the files now standing where this row's entries would go,
            // keyed by entry name. This is the evidence by which packageOfRow picks among several
            // archives that hold the same names.
            for (const auto& [place, file] : nominalLayout) {
                const auto stamp =
                    file.row == row ? stampOfFile(native(gameDir, place)) : std::nullopt;
                if (stamp) {
                    placed.emplace(file.entry, *stamp);
                }
            }
            if (const auto name = packageOfRow(unclaimed, nominal[row], placed)) {
                packages.names[row] = *name;
                // The name is a copy returned by packageOfRow, not a reference into the map, so it
                // stays valid when the archive is moved out and its key erased on the next line.
                packages.add(row, *name, std::move(unclaimed.at(*name)));
                unclaimed.erase(*name);
            }
        }
    }
    // The rest tell a content apart, though no row installs from them.
    for (auto& [name, zip] : unclaimed) {
        packages.add(kNoRow, name, std::move(zip));
    }
    // A row without a readable package falls back on the names its steps use, so the layout can
    // still be worked out; its files are later marked Unchecked, as there is nothing to compare
    // them with.
    for (std::size_t row = 0; row < kPluginCount; ++row) {
        if (!packages.readable[row]) {
            packages.entries[row] = nominal[row];
        }
    }
    return packages;
}

std::vector<PackageCheck> checkPackages(const std::string& gameDir,
                                        const std::optional<PackageRecord>& record,
                                        const std::array<bool, kPluginCount>& selected) {
    std::vector<PackageCheck> checks;
    // Names and digests come from the record alone, so without one there is nothing to check and
    // the list stays empty.
    if (!record) {
        return checks;
    }
    for (std::size_t row = 0; row < kPluginCount; ++row) {
        const PackageRecord::Row& named = record->rows[row];
        const std::string path = native(gameDir, std::string(kCacheFolder) + "\\" + named.name);
        if (named.name.empty() || !isPlainFileName(named.name)) {
            continue;
        }
        const bool cached = isFile(path);
        // An absent package matters only for a ticked row, where it is listed as NotCached; an
        // unticked row is listed only when its package is in the cache.
        if (!cached && !selected[row]) {
            continue;
        }
        PackageCheck check{row, named.name, PackageCheck::State::NotCached};
        if (cached) {
            const std::optional<std::string> digest = md5OfFile(path);
            // A digest that cannot be made means the file could not be read. A digest other than
            // the record's means that the cache holds a different package from the one the record
            // names.
            check.state = !digest                ? PackageCheck::State::Unreadable
                          : *digest == named.md5 ? PackageCheck::State::Current
                                                 : PackageCheck::State::UpdateWaiting;
        }
        checks.push_back(check);
    }
    return checks;
}

// What lookAtFiles learned about one file. An empty list of identities is not an error: it means
// that the content is in no archive at hand.
struct Found {
    std::vector<Identity> identities;
    // An arcdps that no cached package holds (an old manual install), told by
    // the interface it exports to its extensions.
    bool arcdpsByExports = false;

    bool is(std::size_t row, const std::string& entry) const {
        // The empty package does not disturb the search, since Identity's equality leaves it out.
        return std::find(identities.begin(), identities.end(), Identity{row, entry, ""}) !=
               identities.end();
    }
    bool known() const { return !identities.empty() || arcdpsByExports; }
    // Either proof is enough: content equal to the arcdps package's entry, or the exported
    // interface when no row's package holds the file.
    bool isArcdps() const { return arcdpsByExports || is(kArcdps, kArcdpsEntry); }
    bool isLoader() const { return is(kConfigurationRow, kLoaderEntry); }
};

std::string describe(const Packages& packages, const Identity& identity) {
    // An identity built without a package must carry a real row, because the name is then looked
    // up by row and kNoRow would lie past the end of the array.
    return identity.entry + " (" +
           (identity.package.empty() ? packages.names[identity.row] : identity.package) + ")";
}

// What a file at `place` is; only its package when the place bears the entry's name.
std::string describeAt(const Packages& packages, const Identity& identity,
                       const std::string& place) {
    if (baseName(place) == baseName(identity.entry)) {
        return identity.package.empty() ? packages.names[identity.row] : identity.package;
    }
    return describe(packages, identity);
}

std::string describeAt(const Packages& packages, const Found& file, const std::string& place) {
    // A content with several identities is described by the first, in the order the packages were
    // indexed. A file that is not known at all gives an empty text.
    return file.identities.empty() ? std::string(file.arcdpsByExports ? "arcdps" : "")
                                   : describeAt(packages, file.identities.front(), place);
}

// arcdps's own exports, which its extensions call: the log file and the log window.
bool exportsArcdpsInterface(const std::string& path) {
    // The whole file is loaded to read its export table; one that is over the size limit or
    // unreadable counts as not arcdps.
    const auto bytes = platform::readWholeFile(path, kMaxDllBytes);
    if (!bytes) {
        return false;
    }
    const std::vector<std::string> names = platform::readPeExportNames(*bytes);
    const auto exports = [&](const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Both names must be exported; a DLL that has only one of them is not taken for arcdps.
    return exports("e3") && exports("e8");
}

bool isChainPath(const std::string& relative) {
    const std::string folder = folderOf(relative);
    // Only these two folders count, so a DLL with the same name deeper in the tree is no part of
    // the chain.
    if (!folder.empty() && folder != "\\bin64") {
        return false;
    }
    const std::string name = baseName(relative);
    return std::find_if(kChainNames.begin(), kChainNames.end(),
                        [&](const char* chain) { return name == chain; }) != kChainNames.end();
}

bool isCleanupPath(const std::string& relative) {
    const std::string folder = folderOf(relative);
    const std::string name = baseName(relative);
    // Folder and name are tested separately, so each cleanup name counts in each cleanup folder.
    // placesToLook builds the same combinations, which is why these leftovers are found at all.
    const bool inFolder =
        std::find_if(kCleanupFolders.begin(), kCleanupFolders.end(), [&](const char* candidate) {
            return folder == candidate;
        }) != kCleanupFolders.end();
    return inFolder && std::find_if(kCleanupFiles.begin(), kCleanupFiles.end(),
                                    [&](const char* candidate) { return name == candidate; }) !=
                           kCleanupFiles.end();
}

// Every place where a file the tool knows can be.
std::set<std::string> placesToLook(const std::string& gameDir, const Layout& expected,
                                   const Placements& otherMode) {
    // A set, because the sources overlap: a path such as the game folder's d3d9.dll can come from
    // the layout and from the chain names, and is to be looked at once.
    std::set<std::string> places;
    for (const auto& placed : expected) {
        places.insert(placed.first);
    }
    for (const auto& placed : otherMode) {
        places.insert(placed.first);
    }
    for (const char* folder : kCleanupFolders) {
        for (const char* name : kCleanupFiles) {
            places.insert(std::string(folder) + "\\" + name);
        }
    }
    for (const char* folder : {"", "\\bin64"}) {
        for (const char* name : kChainNames) {
            places.insert(std::string(folder) + "\\" + name);
        }
    }
    // The DLLs in this folder are listed from disk, since a user may have added some whose names
    // no layout or table contains.
    if (const auto listing = platform::listDirectory(native(gameDir, kArcdpsFolder))) {
        for (const platform::DirEntry& entry : *listing) {
            if (entry.kind == platform::EntryKind::File && endsWithDll(entry.name)) {
                places.insert(std::string(kArcdpsFolder) + "\\" + entry.name);
            }
        }
    }
    return places;
}

// Files an undo kept beside their paths, anywhere the tool writes; links are
// not followed, and the cache is not the game's.
void findKeptFiles(const std::string& gameDir, const std::string& relative, int depth,
                   std::vector<std::string>& kept) {
    constexpr int kDeepest = 8;
    const std::string folder =
        relative.empty() ? gameDir : gameDir + platform::kSeparator + relative;
    for (const platform::DirEntry& entry :
         platform::listDirectory(folder).value_or(std::vector<platform::DirEntry>{})) {
        const std::string path =
            relative.empty() ? entry.name : relative + platform::kSeparator + entry.name;
        if (entry.kind == platform::EntryKind::Directory) {
            // The + 1 skips the leading backslash of kCacheFolder, as entry names have none. The
            // cache is passed over only at the top level; a folder of that name deeper down is
            // searched. Starting from depth 0, folders up to eight levels down are listed.
            if (depth < kDeepest && !(relative.empty() && entry.name == kCacheFolder + 1)) {
                findKeptFiles(gameDir, path, depth + 1, kept);
            }
        } else if (entry.name.find(kKeptMark) != std::string::npos) {
            kept.push_back(path);
        }
    }
}

void findCacheStrangers(const std::string& gameDir, const Packages& packages,
                        std::vector<DoctorProblem>& problems) {
    const std::string cache = native(gameDir, kCacheFolder);
    const auto listing = platform::listDirectory(cache);
    if (!listing) {
        return;
    }
    for (const platform::DirEntry& entry : *listing) {
        // What passes is a plain file that is neither reserved by the tool nor named as a row's
        // package. Folders in the cache are not judged here.
        if (entry.kind != platform::EntryKind::File || isReservedCacheName(entry.name) ||
            std::find(packages.names.begin(), packages.names.end(), entry.name) !=
                packages.names.end()) {
            continue;
        }
        const auto stamp = stampOfFile(cache + platform::kSeparator + entry.name);
        // The size is shown when the file can be read; otherwise 0 stands in its place.
        problems.push_back(
            {DoctorProblem::Kind::UnknownCacheFile, {entry.name}, "", stamp ? stamp->size : 0});
    }
}

// Whether a run or an undo is to be finished, and what earlier put-backs left.
void lookAtJournal(const std::string& gameDir, DoctorReport& report) {
    const JournalKind journal = journalKindIn(gameDir);
    // While another run holds the lock, an open journal is that run's normal working state. It is
    // therefore reported as a run in progress and neither read nor called interrupted.
    if (report.lock == DoctorReport::LockState::Held) {
        report.problems.push_back({DoctorProblem::Kind::RunInProgress, {}, "", 0});
    } else if (journal != JournalKind::None) {
        AppState folder;
        folder.gameDir = gameDir;
        const JournalReading reading = readJournal(folder, JournalLimits{});
        // A journal that exists but cannot be read is reported with the reader's own reason, ahead
        // of the question whether it is open.
        if (!reading.journal) {
            report.problems.push_back(
                {DoctorProblem::Kind::DamagedJournal, {}, reading.problem, 0});
        } else if (journal == JournalKind::Open) {
            report.problems.push_back({DoctorProblem::Kind::InterruptedRun, {}, "", 0});
        }
    }
    report.undoAvailable = journal == JournalKind::Closed;
    const std::string cache = native(gameDir, kCacheFolder);
    // Stored files without a journal cannot be assigned to a run any more, so the store is called
    // orphaned only when no journal exists.
    report.orphanStore = journal == JournalKind::None &&
                         platform::isDirectory(cache + platform::kSeparator + kStoreFolderName);
    for (const platform::DirEntry& entry :
         platform::listDirectory(cache).value_or(std::vector<platform::DirEntry>{})) {
        // rfind with position 0 is a test for the beginning of the name; only folders carrying the
        // prefix are listed.
        if (entry.kind == platform::EntryKind::Directory &&
            entry.name.rfind(kDamagedFolderPrefix, 0) == 0) {
            report.setAsideJournals.push_back(std::string(kCacheFolder + 1) + platform::kSeparator +
                                              entry.name);
        }
    }
    // Listings come in no promised order, so both lists are sorted to give the same report for the
    // same folder.
    std::sort(report.setAsideJournals.begin(), report.setAsideJournals.end());
    findKeptFiles(gameDir, "", 0, report.keptFiles);
    std::sort(report.keptFiles.begin(), report.keptFiles.end());
}

LayoutChoices choicesOf(const DoctorReport& report) {
    // Troubleshooting is left at its default here; the caller sets it once the files show that
    // layout.
    LayoutChoices choices;
    choices.dxMode = report.dxMode;
    choices.d912pxyProfile = report.d912pxyProfile;
    choices.launcher = report.edition != ClientEdition::Overseas;
    choices.selected = report.selected;
    return choices;
}

Placements otherModeLayout(const LayoutChoices& saved, const PackageEntries& entries) {
    Placements other;
    LayoutChoices choices = saved;
    // A mode other than 1 is treated as DX9, whose counterpart is 1.
    choices.dxMode = saved.dxMode == 1 ? 0 : 1;
    // The other mode may have been installed with arcdps ticked or not, and in DX11 also by the
    // troubleshooting install, so the layouts are merged. When the other mode is DX9, the inner
    // loop adds the same layout twice; the duplicates do not matter, as the lookup stops at the
    // first match.
    for (const bool arcdps : {true, false}) {
        choices.selected[kArcdps] = arcdps;
        for (const bool troubleshoot : {false, true}) {
            choices.troubleshoot = troubleshoot && choices.dxMode == 1;
            for (const auto& [path, file] : expectedLayout(choices, entries)) {
                other[path].push_back(file);
            }
        }
    }
    return other;
}

// The placement of the other mode that this content is at this path, if any.
const PlacedFile* otherModeFile(const Placements& otherMode, const std::string& place,
                                const Found& file) {
    const auto candidates = otherMode.find(place);
    if (candidates == otherMode.end()) {
        return nullptr;
    }
    // Path and content must both fit: the other mode's file at a different place is no match, nor
    // is a foreign file at this place.
    for (const PlacedFile& candidate : candidates->second) {
        if (file.is(candidate.row, candidate.entry)) {
            return &candidate;
        }
    }
    return nullptr;
}

bool isLoaderAddon(std::string name) {
    // The name is taken by value and lowered as a whole, so "GW2Addon_X.DLL" is recognised too.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.rfind("gw2addon_", 0) == 0 && endsWithDll(name);
}

// addons\NAME\gw2addon_*.dll, where the add-on loader looks.
bool isLoaderAddonPlace(const std::string& place) {
    const std::string folder = folderOf(place);
    // For "\\addons\\x\\gw2addon_x.dll" the folder is "\\addons\\x" and its parent "\\addons". A
    // DLL directly in addons, or one level deeper, fails this test.
    return folderOf(folder) == "\\addons" && isLoaderAddon(baseName(place));
}

bool inCleanupTree(const std::string& place) {
    return std::any_of(kCleanupTrees.begin(), kCleanupTrees.end(), [&](const char* tree) {
        // The added backslash keeps a neighbour whose name merely begins like the tree's from
        // matching.
        return place.rfind(std::string(tree) + "\\", 0) == 0;
    });
}

// Folders the report looks in that this user cannot list (another user's,
// say): nothing in them is judged, and nothing in them is called missing.
class FolderAccess {
  public:
    explicit FolderAccess(std::string gameDir) : gameDir_(std::move(gameDir)) {}

    bool cannotRead(const std::string& folder) {
        // Each folder is tried once and its answer kept, so one report gives one answer for a
        // folder even if its permissions change meanwhile.
        const auto known = folders_.find(folder);
        if (known != folders_.end()) {
            return known->second;
        }
        const std::string path = native(gameDir_, folder);
        // A folder that does not exist counts as readable here, so that files in it can be called
        // missing.
        const bool unreadable = platform::isDirectory(path) && !platform::listDirectory(path);
        folders_.emplace(folder, unreadable);
        if (unreadable) {
            unreadable_.insert(folder);
        }
        return unreadable;
    }
    // The outermost folder on the way to a place that cannot be read: a
    // folder inside it cannot even be seen.
    std::optional<std::string> unreadableOnTheWay(const std::string& place) {
        // The search starts at 1 to pass the leading backslash. For "\\addons\\arcdps\\x.dll" it
        // tries "\\addons" and then "\\addons\\arcdps"; the file itself is not tried.
        for (std::size_t slash = place.find('\\', 1); slash != std::string::npos;
             slash = place.find('\\', slash + 1)) {
            const std::string folder = place.substr(0, slash);
            if (cannotRead(folder)) {
                return folder;
            }
        }
        return std::nullopt;
    }
    const std::set<std::string>& unreadable() const { return unreadable_; }

  private:
    std::string gameDir_;
    std::map<std::string, bool> folders_;
    std::set<std::string> unreadable_;
};

// What the add-on loader loads: every addons\NAME\gw2addon_*.dll.
std::set<std::string> loaderAddons(const std::string& gameDir, FolderAccess& access) {
    std::set<std::string> places;
    // The answer is not used here, but the call notes the folder among the unreadable ones. The
    // empty listing below would otherwise look like an addons folder with nothing in it.
    access.cannotRead("\\addons");
    for (const platform::DirEntry& folder : platform::listDirectory(native(gameDir, "\\addons"))
                                                .value_or(std::vector<platform::DirEntry>{})) {
        if (folder.kind != platform::EntryKind::Directory) {
            continue;
        }
        const std::string relative = "\\addons\\" + folder.name;
        if (access.cannotRead(relative)) {
            continue;
        }
        for (const platform::DirEntry& entry : platform::listDirectory(native(gameDir, relative))
                                                   .value_or(std::vector<platform::DirEntry>{})) {
            if (entry.kind == platform::EntryKind::File && isLoaderAddon(entry.name)) {
                places.insert(relative + "\\" + entry.name);
            }
        }
    }
    return places;
}

// One add-on to the loader: the same file name in two of its folders, or the
// same package's file under two names (a copy the system named "... - Copy").
bool sameAddon(const std::string& place, const Found& file, const std::string& otherPlace,
               const Found& other) {
    // File names are compared without regard to ASCII case. Identities with kNoRow are left out
    // because equality ignores the package: two unrelated archives with an entry of the same name
    // would otherwise count as one add-on.
    return asciiUpper(baseName(place)) == asciiUpper(baseName(otherPlace)) ||
           std::any_of(file.identities.begin(), file.identities.end(),
                       [&other](const Identity& identity) {
                           return identity.row != kNoRow && other.is(identity.row, identity.entry);
                       });
}

// Every add-on but arcdps (told apart already) that the loader finds more than
// once and so loads more than once, each copy's place in order.
std::vector<std::vector<std::string>> addonCopies(const std::map<std::string, Found>& found) {
    std::vector<std::string> places;
    for (const auto& [place, file] : found) {
        if (isLoaderAddonPlace(place) && !file.isArcdps()) {
            places.push_back(place);
        }
    }
    // group[i] points to another member of i's group, or to i itself at the root. At first each
    // place is a group of its own.
    std::vector<std::size_t> group(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        group[i] = i;
    }
    // Follows the pointers up to the member that points to itself.
    const auto root = [&group](std::size_t i) {
        while (group[i] != i) {
            i = group[i];
        }
        return i;
    };
    for (std::size_t i = 0; i < places.size(); ++i) {
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            if (sameAddon(places[i], found.at(places[i]), places[j], found.at(places[j]))) {
                // Joining roots makes likeness carry over. If places 0 and 1 share a name and 1
                // and 2 share content, group[1] becomes 0, then group[2] becomes root(1) = 0, and
                // all three are one group.
                group[root(j)] = root(i);
            }
        }
    }
    // Members are added in path order, so each list of copies comes out sorted. Groups of one are
    // dropped below.
    std::map<std::size_t, std::vector<std::string>> byRoot;
    for (std::size_t i = 0; i < places.size(); ++i) {
        byRoot[root(i)].push_back(places[i]);
    }
    std::vector<std::vector<std::string>> copies;
    for (auto& [first, members] : byRoot) {
        if (members.size() > 1) {
            copies.push_back(std::move(members));
        }
    }
    return copies;
}

std::map<std::string, Found> lookAtFiles(const std::string& gameDir, const Packages& packages,
                                         const std::set<std::string>& places) {
    std::map<std::string, Found> found;
    for (const std::string& place : places) {
        const std::string path = native(gameDir, place);
        if (!isFile(path)) {
            continue;
        }
        const auto stamp = stampOfFile(path);
        // A file that exists but cannot be read is left out like an absent one, so absence from
        // the result alone does not prove that nothing is there.
        if (!stamp) {
            continue;
        }
        Found file;
        const auto known = packages.index.find(*stamp);
        if (known != packages.index.end()) {
            file.identities = known->second;
        }
        const bool ofARow =
            std::any_of(file.identities.begin(), file.identities.end(),
                        [](const Identity& identity) { return identity.row != kNoRow; });
        // Reading exports loads the whole DLL, so it is kept for DLLs that no row's package
        // accounts for. One known only from an archive without a row is still examined, as it may
        // be an old arcdps.
        if (!ofARow && endsWithDll(place)) {
            file.arcdpsByExports = exportsArcdpsInterface(path);
        }
        found.emplace(place, std::move(file));
    }
    return found;
}

// The rows' files that are not there. Only a folder where something is
// installed is judged: a fresh or uninstalled one misses nothing. A deleted
// addons folder is one problem, not one per file in it.
void judgeMissing(DoctorReport& report, const Packages& packages,
                  const std::map<std::size_t, std::vector<PlacedFileCheck>>& byRow) {
    bool anyPresent = false;
    bool underAddons = false;
    for (const auto& [row, files] : byRow) {
        for (const PlacedFileCheck& file : files) {
            // Anything but Missing counts as a sign of an installation, including files that could
            // not be read or that are switched off.
            anyPresent = anyPresent || file.state != PlacedFileCheck::State::Missing;
            underAddons = underAddons || file.path.rfind("\\addons\\", 0) == 0;
        }
    }
    if (!anyPresent) {
        return;
    }
    // The folder is reported as gone only when the layout expects files in it. Those files are
    // then skipped below, while missing files elsewhere are still listed.
    const bool addonsGone =
        underAddons && !platform::pathExists(native(report.gameDir, "\\addons"));
    if (addonsGone) {
        report.problems.push_back({DoctorProblem::Kind::AddonsFolderGone, {"\\addons"}, "", 0});
    }
    for (const auto& [row, files] : byRow) {
        std::vector<std::string> missing;
        for (const PlacedFileCheck& file : files) {
            if (file.state == PlacedFileCheck::State::Missing &&
                !(addonsGone && file.path.rfind("\\addons\\", 0) == 0)) {
                missing.push_back(file.path);
            }
        }
        if (missing.empty()) {
            continue;
        }
        // A row the user can tick gives one problem with its missing paths and the number of its
        // files: two of three missing gives two paths and the count 3. A support row gives one
        // problem per file, naming its package.
        if (row < kFirstSupportRow) {
            report.problems.push_back({DoctorProblem::Kind::SelectedNotInstalled, missing,
                                       kCatalogue[row].displayName, files.size()});
            continue;
        }
        for (const std::string& path : missing) {
            report.problems.push_back(
                {DoctorProblem::Kind::MissingFile, {path}, packages.names[row], 0});
        }
    }
}

void judgeFiles(DoctorReport& report, const Packages& packages, const Layout& expected,
                const Placements& otherMode) {
    std::set<std::string> places = placesToLook(report.gameDir, expected, otherMode);
    FolderAccess access(report.gameDir);
    std::set<std::string> addons;
    // In a tree the install's cleanup deletes: looked at only for a second
    // copy of an add-on, the tree being a leftover as a whole.
    std::set<std::string> inTrees;
    for (const std::string& place : loaderAddons(report.gameDir, access)) {
        // Places already known from the layouts or cleanup tables keep their usual judgement; only
        // additional add-ons are sorted into the two sets, which decide later how they are
        // treated.
        if (places.count(place) == 0) {
            (inCleanupTree(place) ? inTrees : addons).insert(place);
            places.insert(place);
        }
    }
    for (const std::string& place : places) {
        // Called for its side effect: it fills the set of unreadable folders before the problems
        // are written from it just below.
        access.unreadableOnTheWay(place);
    }
    std::vector<DoctorProblem>& problems = report.problems;
    for (const std::string& folder : access.unreadable()) {
        problems.push_back({DoctorProblem::Kind::FolderNotReadable, {folder}, "", 0});
    }
    const std::map<std::string, Found> found = lookAtFiles(report.gameDir, packages, places);

    std::vector<std::string> arcdpsCopies;
    std::vector<std::string> loaderCopies;
    for (const auto& [place, file] : found) {
        if (file.isArcdps()) {
            arcdpsCopies.push_back(place);
        }
        if (file.isLoader()) {
            loaderCopies.push_back(place);
        }
    }
    // A single copy is normal; from two on, the paths are reported together, and the loops below
    // skip the separate complaints about them.
    if (arcdpsCopies.size() > 1) {
        problems.push_back({DoctorProblem::Kind::TwoArcdps, arcdpsCopies, "", 0});
    }
    if (loaderCopies.size() > 1) {
        problems.push_back({DoctorProblem::Kind::TwoLoaders, loaderCopies, "", 0});
    }
    std::set<std::string> copied;
    for (const std::vector<std::string>& copies : addonCopies(found)) {
        // Of the copies, the one standing where the layout expects it is named, so the reader can
        // tell it from the extra ones; the text is empty when none stands there.
        const auto placed =
            std::find_if(copies.begin(), copies.end(),
                         [&](const std::string& place) { return expected.count(place) != 0; });
        problems.push_back({DoctorProblem::Kind::TwoCopiesOfAddon, copies,
                            placed != copies.end() ? *placed : "", 0});
        copied.insert(copies.begin(), copies.end());
    }

    // A file no package of this place explains: an unknown DLL where the game
    // loads Direct3D, or the other DirectX mode's file. True when it was one.
    const auto reportForeignFile = [&](const std::string& place, const auto& file) {
        // Two findings are possible. Unknown content on a Direct3D path is reported as such;
        // content that the other mode would place exactly here is reported as that mode's file.
        // Anything else is left to the caller.
        const PlacedFile* other = otherModeFile(otherMode, place, file);
        if (!file.known() && isChainPath(place)) {
            problems.push_back({DoctorProblem::Kind::UnknownChainDll, {place}, "", 0});
        } else if (other != nullptr) {
            problems.push_back({DoctorProblem::Kind::OtherModeFile,
                                {place},
                                describe(packages, {other->row, other->entry, ""}),
                                0});
        } else {
            return false;
        }
        return true;
    };
    std::map<std::size_t, std::vector<PlacedFileCheck>> byRow;
    for (const auto& [place, source] : expected) {
        PlacedFileCheck check{place, PlacedFileCheck::State::Missing};
        const auto here = found.find(place);
        // A file behind a folder that cannot be listed may well exist, so it is marked Unreadable
        // and not Missing, which would suggest an incomplete installation.
        if (here == found.end() && access.unreadableOnTheWay(place)) {
            check.state = PlacedFileCheck::State::Unreadable;
            byRow[source.row].push_back(check);
            continue;
        }
        if (here == found.end()) {
            // A waiting entry file is judged as at its place, the game not
            // loading it for now: the rows tell an update that waits for it.
            const std::string name = asciiUpper(place);
            const auto waiting = std::find_if(
                report.switchedOff.begin(), report.switchedOff.end(),
                [&name](const std::string& entry) { return asciiUpper(entry) == name; });
            // With no file waiting, the state stays Missing. With one, the file in the
            // switched-off store is examined in place of the absent one, so judgeMissing does not
            // complain about it.
            if (waiting != report.switchedOff.end()) {
                check.switchedOff = true;
                const std::string aside = switchedOffPath(*waiting);
                const auto file = lookAtFiles(report.gameDir, packages, {aside});
                if (!packages.readable[source.row]) {
                    check.state = PlacedFileCheck::State::Unchecked;
                } else if (file.count(aside) != 0 && file.at(aside).is(source.row, source.entry)) {
                    check.state = PlacedFileCheck::State::Package;
                } else {
                    check.state = source.kept ? PlacedFileCheck::State::Kept
                                              : PlacedFileCheck::State::Differs;
                }
            }
            byRow[source.row].push_back(check);
            continue;
        }
        // This test comes first, because without the package's contents a mismatch would prove
        // nothing. Next comes a match with the package, and then a file the install keeps on
        // purpose, for which different content is no problem.
        if (!packages.readable[source.row]) {
            check.state = PlacedFileCheck::State::Unchecked;
        } else if (here->second.is(source.row, source.entry)) {
            check.state = PlacedFileCheck::State::Package;
        } else if (source.kept) {
            check.state = PlacedFileCheck::State::Kept;
        } else {
            check.state = PlacedFileCheck::State::Differs;
            // reportForeignFile runs first, since its finding says more. If it has none, the
            // mismatch is reported, unless the file is one of several arcdps copies that TwoArcdps
            // has already listed.
            if (!reportForeignFile(place, here->second) &&
                (!here->second.isArcdps() || arcdpsCopies.size() < 2)) {
                problems.push_back({DoctorProblem::Kind::NotThePackagesFile,
                                    {place},
                                    packages.names[source.row],
                                    0});
            }
        }
        byRow[source.row].push_back(check);
    }
    // Needs the finished byRow, as it decides over the whole folder whether anything is installed.
    judgeMissing(report, packages, byRow);

    for (const auto& [place, file] : found) {
        // This loop handles files outside the layout. Duplicates already reported are passed over,
        // as are files in cleanup trees, which are judged as whole trees further down.
        if (expected.count(place) != 0 || (file.isArcdps() && arcdpsCopies.size() > 1) ||
            (file.isLoader() && loaderCopies.size() > 1) || copied.count(place) != 0 ||
            inTrees.count(place) != 0) {
            continue;
        }
        if (reportForeignFile(place, file)) {
            continue;
        }
        // The install leaves an add-on of the packages that is not ticked.
        const bool leftAlone = addons.count(place) != 0;
        // A cleanup path makes a leftover of any content. Elsewhere the content must be known, and
        // an additional loader add-on is exempt. An unknown DLL where the loader looks is reported
        // separately, since it will be loaded.
        if (isCleanupPath(place) || (file.known() && !leftAlone)) {
            problems.push_back(
                {DoctorProblem::Kind::Leftover, {place}, describeAt(packages, file, place), 0});
        } else if (!file.known() && isLoaderAddonPlace(place)) {
            problems.push_back({DoctorProblem::Kind::UnknownAddonDll, {place}, "", 0});
        }
    }

    if (arcdpsCopies.empty()) {
        for (const auto& [place, file] : found) {
            // Extensions are the rows after kArcdps up to and including kLastArcdpsExtension. The
            // file's content decides, so a renamed extension is found too; each such file gives
            // its own problem.
            const auto extension = std::find_if(
                file.identities.begin(), file.identities.end(), [](const Identity& id) {
                    return id.row > kArcdps && id.row <= kLastArcdpsExtension;
                });
            if (extension != file.identities.end()) {
                problems.push_back({DoctorProblem::Kind::ExtensionWithoutArcdps,
                                    {place},
                                    describeAt(packages, *extension, place),
                                    0});
            }
        }
    }

    for (const char* tree : kCleanupTrees) {
        const std::string prefix = std::string(tree) + "\\";
        // Paths are sorted, so if any expected path begins with the prefix, the first one not
        // before it does. One lookup therefore tells whether the layout places anything in the
        // tree; only then is an existing tree no leftover.
        const bool placed =
            expected.lower_bound(prefix) != expected.end() &&
            expected.lower_bound(prefix)->first.compare(0, prefix.size(), prefix) == 0;
        if (!placed && platform::isDirectory(native(report.gameDir, tree))) {
            problems.push_back({DoctorProblem::Kind::Leftover, {tree}, "", 0});
        }
    }

    for (std::size_t row = 0; row < kPluginCount; ++row) {
        // The lookup with [] gives a row without expected files an empty list, so every row
        // appears in the report, in table order.
        RowCheck check{row, report.selected[row], false, byRow[row]};
        // Installed means that files are expected and none is Missing. Differing, unreadable or
        // switched-off files still count as installed; their own states tell the rest.
        check.installed =
            !check.files.empty() &&
            std::none_of(check.files.begin(), check.files.end(), [](const PlacedFileCheck& file) {
                return file.state == PlacedFileCheck::State::Missing;
            });
        report.rows.push_back(std::move(check));
    }
}

}  // namespace

std::optional<PackageRecord> readSavedRecord(const std::string& gameDir,
                                             const PublisherKeys& keys) {
    platform::PlainFileFault fault{};
    const auto bytes = platform::readPlainFile(
        native(gameDir, std::string(kCacheFolder) + "\\" + kLocalRecordFileName), gameDir,
        kMaxRecordBytes, fault);
    if (!bytes) {
        return std::nullopt;
    }
    std::string text = *bytes;
    // These three bytes are the UTF-8 byte order mark, which a text editor may put before pasted
    // text; it is removed before the record is parsed.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    const auto record = parseReleaseRecord(text);
    if (!record) {
        return std::nullopt;
    }
    // The manifest is read into a state of its own, so its log lines go nowhere.
    AppState scratch;
    scratch.gameDir = gameDir;
    std::string signedBy;
    // The body is the starting point. With a required key, the text of a signed manifest that
    // passes the check takes its place and the key's id is noted; in the other cases signedBy
    // stays empty.
    std::string manifest = record->body;
    if (keys.required) {
        const auto saved = savedAttachments(scratch);
        const auto checked =
            saved ? std::optional(checkSignedManifest(scratch, keys, *saved)) : std::nullopt;
        if (checked && *checked) {
            manifest = (*checked)->text;
            signedBy = (*checked)->keyId;
        }
    }
    if (!applyManifest(scratch, manifest)) {
        return std::nullopt;
    }
    // Empty when the manifest names no package in any row. The tag and creation time are added
    // here because they stand in the record, not in the manifest's state.
    auto saved = recordOfState(scratch, PackageRecord::Origin::Saved);
    if (saved) {
        saved->signedBy = signedBy;
        saved->tag = record->tag_name;
        saved->createdAt = record->created_at;
    }
    return saved;
}

std::optional<PackageRecord> recordOfState(const AppState& state, PackageRecord::Origin origin) {
    PackageRecord record;
    record.origin = origin;
    // Taken once, so that the date, the signer and the rows come from one release.
    const auto release = state.release();
    record.fileday = release->latestFileDate;
    record.signedBy = release->signedBy;
    bool named = false;
    for (std::size_t row = 0; row < kPluginCount; ++row) {
        const ReleaseRow& entry = release->rows[row];
        record.rows[row] = {entry.remoteFileName, entry.expectedMd5};
        named = named || !record.rows[row].name.empty();
    }
    // A release without a single package name counts as no record, so callers need not deal with a
    // record of empty rows.
    if (!named) {
        return std::nullopt;
    }
    return record;
}

DoctorReport buildDoctorReport(const std::string& gameDir, const DoctorOptions& options) {
    DoctorReport report;
    report.gameDir = gameDir;
    report.version = build::kVersion;
    report.madeAt = options.today;
    // Each early return leaves `inspected` unset and `failure` filled, so a reader must look at
    // these before the rest of the report.
    if (!platform::isDirectory(gameDir)) {
        report.failure = gameDir + " is not a folder";
        return report;
    }
    if (!isFile(native(gameDir, "\\Gw2-64.exe"))) {
        report.failure = "no Gw2-64.exe in " + gameDir + ": not a game folder";
        return report;
    }
    report.inspected = true;

    // A state of its own takes the settings, and peekSettings must fill it before the mode, the
    // profile and the ticks are copied out below.
    AppState settings;
    settings.gameDir = gameDir;
    report.settingsFound = isFile(cacheFilePath(settings, kSettingsFileName));
    report.settingsFault = peekSettings(settings).reason;
    report.dxMode = settings.dxMode;
    report.d912pxyProfile = settings.d912pxyProfile;
    for (std::size_t row = 0; row < kPluginCount; ++row) {
        report.selected[row] = settings.plugins[row].selected;
    }
    // A selection given by the caller replaces the saved one completely; the checks after this
    // point see only report.selected.
    if (options.selection) {
        report.selected = *options.selection;
    }
    report.edition = clientEdition(gameDir);
    if (options.lookAtGame) {
        report.gameFile = readGameFileStamp(gameDir);
        report.recordedGameFile = readGameRecord(gameDir);
    }
    if (options.judgeRuntime) {
        report.runtime = judgeVcRuntime(gameDir);
    }
    report.signingRequired = options.keys.required;
    for (const PublicKey& key : options.keys.keys) {
        report.publisherKeyIds.push_back(keyIdText(key.id));
    }
    const auto sequences = acceptedSequences(settings);
    report.acceptedSequences = sequences.value_or(std::map<std::string, std::uint64_t>{});
    // Unreadable sequences and an empty list both show as an empty map, so this flag keeps them
    // apart.
    report.sequencesUnreadable = !sequences;
    report.refusal = options.refusal;
    if (report.refusal) {
        report.problems.push_back({DoctorProblem::Kind::ReleaseRefused, {}, "", 0, report.refusal});
    }
    // A record from the caller takes precedence. Without one the saved record is read, but only
    // when the options ask for it; otherwise the report goes on without a record.
    report.record = options.record || !options.savedRecord ? options.record
                                                           : readSavedRecord(gameDir, options.keys);
    if (report.record) {
        report.recordAgeDays = ageInDays(report.record->createdAt, options.today);
    }
    if (options.probeLock) {
        // Must come before lookAtJournal, which reads the result to tell a running installation
        // from an interrupted one.
        report.lock = probeLock(gameDir);
    }
    lookAtJournal(gameDir, report);
    // Every run writes both; the check itself writes nothing to find out.
    for (const char* folder : {"", kCacheFolder}) {
        const std::string path = native(gameDir, folder);
        // A folder that does not exist is not reported, so a game folder without a cache has no
        // problem here.
        if (platform::isDirectory(path) && !platform::mayCreateFilesIn(path)) {
            report.problems.push_back({DoctorProblem::Kind::FolderNotWritable, {folder}, "", 0});
        }
    }

    // The layout is worked out twice. This first one uses the nominal entry names, which
    // readPackages needs to match archives to rows; the one that is judged, below, uses the
    // entries actually found.
    LayoutChoices choices = choicesOf(report);
    const Packages packages =
        readPackages(gameDir, report.record, expectedLayout(choices, namesTheStepsUse()));
    // A folder the next install would write in and cannot: it would refuse.
    if (const auto folder = folderThePlanCannotWrite(
            gameDir, buildInstallPlan(planInputsOf(choices)), packages.entries)) {
        // The loop above may already have named this folder; comparing the first path keeps it
        // from appearing twice.
        const bool named = std::any_of(
            report.problems.begin(), report.problems.end(), [&](const DoctorProblem& problem) {
                return problem.kind == DoctorProblem::Kind::FolderNotWritable &&
                       problem.paths.front() == *folder;
            });
        if (!named) {
            report.problems.push_back({DoctorProblem::Kind::FolderNotWritable, {*folder}, "", 0});
        }
    }
    report.packages = checkPackages(gameDir, report.record, report.selected);

    Layout expected = expectedLayout(choices, packages.entries);
    // This arrangement is recognised by content: a d3d11.dll that holds the arcdps entry's bytes
    // switches the expected layout, so the file is not reported as foreign. Without a stamp the
    // lookup is skipped and the ordinary layout stands.
    if (choices.dxMode == 1 && choices.selected[kArcdps]) {
        // The troubleshooting install leaves arcdps as the game folder's d3d11.dll.
        const auto stamp = stampOfFile(native(gameDir, kArcdpsTroubleshootRename.target));
        const auto known = stamp ? packages.index.find(*stamp) : packages.index.end();
        if (known != packages.index.end() &&
            std::find(known->second.begin(), known->second.end(),
                      Identity{kArcdps, kArcdpsEntry, ""}) != known->second.end()) {
            choices.troubleshoot = true;
            report.troubleshootLayout = true;
            expected = expectedLayout(choices, packages.entries);
        }
    }
    const Placements otherMode = otherModeLayout(choicesOf(report), packages.entries);
    // Must be set before judgeFiles, which would otherwise call each entry file that was moved
    // aside missing.
    report.switchedOff = switchedOffFiles(gameDir);
    judgeFiles(report, packages, expected, otherMode);
    // Only a record names the packages that belong in the cache; without one, an archive no row
    // claimed could not fairly be called unknown.
    if (report.record) {
        findCacheStrangers(gameDir, packages, report.problems);
    }
    // A folder this user can neither read nor write is named once, as one it
    // cannot read: the same permission mends both.
    std::vector<DoctorProblem>& problems = report.problems;
    problems.erase(
        std::remove_if(problems.begin(), problems.end(),
                       [&problems](const DoctorProblem& problem) {
                           return problem.kind == DoctorProblem::Kind::FolderNotWritable &&
                                  std::any_of(
                                      problems.begin(), problems.end(),
                                      [&problem](const DoctorProblem& other) {
                                          return other.kind ==
                                                     DoctorProblem::Kind::FolderNotReadable &&
                                                 other.paths == problem.paths;
                                      });
                       }),
        problems.end());
    return report;
}

}  // namespace tervalis
