#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <map>

#include "platform/platform.h"
#include "remote/publisher_keys.h"
#include "remote/release_refusal.h"
#include "shell/startup_checks.h"
#include "state/app_state.h"
#include "state/game_record.h"

namespace tervalis {

// The package record the cache is compared with: the saved data.txt, a fetch
// made for the report, or the window's own fetch.
struct PackageRecord {
    enum class Origin { Saved, Fetched, ThisSession };
    Origin origin = Origin::Saved;
    std::string tag;
    std::string createdAt;
    std::string fileday;
    struct Row {
        std::string name;
        std::string md5;
    };
    std::array<Row, kPluginCount> rows;
    // The id of the publisher key whose signature its manifest passed; empty
    // when it was not signature-checked.
    std::string signedBy;
};

// data.txt read and parsed without a log line; nothing when it is missing or
// no whole record with a manifest. With a publisher key, the manifest is the
// signed one saved beside it where that passes its check, else the body's,
// not signed.
std::optional<PackageRecord> readSavedRecord(const std::string& gameDir, const PublisherKeys& keys);
// The record a state has applied (a fetch); nothing when it names no package.
std::optional<PackageRecord> recordOfState(const AppState& state, PackageRecord::Origin origin);

// One thing in the folder that will go wrong, with what to do about it.
struct DoctorProblem {
    enum class Kind {
        TwoArcdps,               // paths: every copy
        TwoLoaders,              // paths: every copy of addonLoader.dll
        TwoCopiesOfAddon,        // paths: every copy the add-on loader loads, what: the
                                 // copy the install places, or ""
        UnknownChainDll,         // paths[0]
        OtherModeFile,           // paths[0], what: the file it is
        Leftover,                // paths[0], what: the file it is, or ""
        ExtensionWithoutArcdps,  // paths[0], what: the extension
        NotThePackagesFile,      // paths[0], what: the package
        MissingFile,             // paths[0], what: the package
        SelectedNotInstalled,    // paths: the files not there, what: the row's name,
                                 // size: how many files the row places
        AddonsFolderGone,        // paths[0]: "\\addons"
        UnknownAddonDll,         // paths[0]: a gw2addon_*.dll no package holds
        FolderNotWritable,       // paths[0]: "" the game folder, "\\Installcache", or
                                 // a folder the next install would write in
        FolderNotReadable,       // paths[0]: a folder this user cannot list, so
                                 // nothing in it is judged
        RunInProgress,
        InterruptedRun,
        DamagedJournal,    // what: why it cannot be read
        UnknownCacheFile,  // paths[0]: the name in the cache, size
        ReleaseRefused,    // refusal: why the release fetched was not taken
    };
    Kind kind;
    std::vector<std::string> paths;
    std::string what;
    std::uint64_t size = 0;
    std::optional<ReleaseRefusal> refusal = std::nullopt;
};

// A file the expected layout places, as found.
struct PlacedFileCheck {
    enum class State {
        Package,  // the package's file, byte for byte
        Kept,     // another content where the install keeps the player's
        Differs,  // another content
        Missing,
        Unchecked,   // the package is not at hand to compare with
        Unreadable,  // not looked at: a folder on its way cannot be read
    };
    std::string path;
    State state;
    // Not in place: the switch moved it aside, into Installcache\switched-off,
    // where `state` judges it.
    bool switchedOff = false;
};

struct RowCheck {
    std::size_t row;
    bool selected;
    // Every file the row places is there (a row that places nothing: false).
    bool installed;
    std::vector<PlacedFileCheck> files;
};

struct PackageCheck {
    enum class State { Current, UpdateWaiting, NotCached, Unreadable };
    std::size_t row;
    std::string name;
    State state;
};

struct DoctorReport {
    // False when the folder could not be looked at; `failure` says why, in English.
    bool inspected = false;
    std::string failure;

    std::string gameDir;
    std::string version;
    // When the report was made.
    platform::LocalDate madeAt{};
    bool settingsFound = false;
    std::string settingsFault;  // English; empty when read whole or absent
    std::int32_t dxMode = 0;
    std::int32_t d912pxyProfile = 2;
    std::array<bool, kPluginCount> selected{};
    ClientEdition edition = ClientEdition::Overseas;
    // Gw2-64.exe as it is, and as the last install or switch recorded it (none
    // before the first): a game updated since is worth knowing, not a problem.
    std::optional<GameFileStamp> gameFile;
    std::optional<GameFileStamp> recordedGameFile;
    VcRuntimeVerdict runtime;
    std::optional<PackageRecord> record;
    std::optional<std::int64_t> recordAgeDays;
    // The release the fetch brought was refused: nothing can be installed
    // from it.
    std::optional<ReleaseRefusal> refusal;
    // The build's publisher keys: whether a release must be signed, the ids of
    // those that read as keys, and the highest sequence accepted from each.
    bool signingRequired = false;
    std::vector<std::string> publisherKeyIds;
    std::map<std::string, std::uint64_t> acceptedSequences;
    // Installcache\release-sequence.txt is there but cannot be read whole.
    bool sequencesUnreadable = false;
    std::vector<PackageCheck> packages;
    enum class LockState { NoLockFile, Free, Held, Unknown } lock = LockState::NoLockFile;
    // The last finished run left its store: its undo is there.
    bool undoAvailable = false;
    // Files an undo kept beside their paths because they had changed since the
    // run ("NAME.tervalis-kept-DATE"), relative to the game folder.
    std::vector<std::string> keptFiles;
    // Journals that could not be read, set aside with their stores
    // ("Installcache\damaged-N"); the tool never deletes them.
    std::vector<std::string> setAsideJournals;
    // A store without its journal: a put-back ended between the two
    // deletions. Harmless; the next run removes it.
    bool orphanStore = false;
    // The entry files waiting in Installcache\switched-off ("\d3d11.dll"):
    // the add-ons are switched off while there is one.
    std::vector<std::string> switchedOff;
    // Troubleshooting install's layout found in place of the normal one.
    bool troubleshootLayout = false;
    std::vector<RowCheck> rows;
    std::vector<DoctorProblem> problems;
};

struct DoctorOptions {
    // Now: the report's time, and the day the record's age is counted to.
    platform::LocalDate today;
    // The record to compare the cache with; none reads data.txt, unless
    // `savedRecord` is false (the window compares with the release it holds
    // or with none, never with a file it did not load).
    std::optional<PackageRecord> record;
    bool savedRecord = true;
    // Why the fetch made for the report, or the window's, refused its release.
    std::optional<ReleaseRefusal> refusal;
    // Whether the runtime verdict is computed (it looks outside the folder).
    bool judgeRuntime = true;
    // Whether Gw2-64.exe is compared with its record (its version is read
    // from the whole file where the system has no reader of its own).
    bool lookAtGame = true;
    // The rows judged as ticked, in place of the saved ticks.
    std::optional<std::array<bool, kPluginCount>> selection;
    PublisherKeys keys = publisherKeysFromSettings();
    // Whether the lock is probed. The probe takes the lock for a moment, so a
    // look made on its own (the rows' states) leaves it to a run the player
    // starts at that moment; the lock then stays NoLockFile.
    bool probeLock = true;
};

// Looks at the game folder, its cache and its saved settings, and writes
// nothing: no folder made, no settings saved, no lock file made, no log line.
DoctorReport buildDoctorReport(const std::string& gameDir, const DoctorOptions& options);

}  // namespace tervalis
