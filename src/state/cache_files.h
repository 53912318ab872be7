#pragma once

#include <array>
#include <string>

#include "state/app_state.h"

namespace tervalis {

// The cache folder holds the packages under the names the manifest gives them,
// and beside them the files the tool keeps for itself. Every file or folder the
// tool keeps there is named here and listed in kCacheOwnNames, so that no
// package name can reach it.
inline constexpr char kCacheFolder[] = "\\Installcache";
inline constexpr char kSettingsFileName[] = "install.ini";
inline constexpr char kSettingsTemporaryFileName[] = "install.ini.tmp";
inline constexpr char kLocalRecordFileName[] = "data.txt";
inline constexpr char kInstallLockFileName[] = "install.lock";
// The record of the last run's changes, and the folder holding what it moved aside.
inline constexpr char kJournalFileName[] = "journal.txt";
inline constexpr char kStoreFolderName[] = "rb";
// A run's journal before its first change, and the folder the last run's
// journal and store wait in, under their own names, while the run has made
// none: a run that ends before it leaves them.
inline constexpr char kNextJournalFileName[] = "journal-next.txt";
inline constexpr char kLastUndoFolderName[] = "last-undo";
// A journal that could not be read, set aside with its store as "damaged-N":
// the tool never deletes these.
inline constexpr char kDamagedFolderPrefix[] = "damaged-";

// The log as a file for players to share, and the one earlier file kept.
inline constexpr char kLogFileName[] = "tervalis.log";
inline constexpr char kEarlierLogFileName[] = "tervalis.old.log";

// The signed manifest and its signature, when the player saves them beside
// data.txt for the offline route of a build with a publisher key.
inline constexpr char kSavedManifestFileName[] = "manifest.json";
inline constexpr char kSavedSignatureFileName[] = "manifest.json.minisig";
// The highest release sequence accepted from each publisher key, so that an
// older signed release is not taken again.
inline constexpr char kSequenceFileName[] = "release-sequence.txt";
inline constexpr char kSequenceTemporaryFileName[] = "release-sequence.txt.tmp";

// The loader's entry files while the add-ons are switched off, each by its
// path in the game folder ("switched-off\bin64\d3d9.dll").
inline constexpr char kSwitchedOffFolderName[] = "switched-off";
// Gw2-64.exe as the last install or switch of the add-ons found it, so that
// the next start can tell the game has been updated since.
inline constexpr char kGameRecordFileName[] = "game-version.txt";
inline constexpr char kGameRecordTempFileName[] = "game-version.txt.tmp";

// Sized by its names, so that a name added cannot leave an empty place.
// A copy in each file that uses it: as inline arrays of one type, this and
// kWrittenFolders were put in sections of two kinds by MinGW, whose linker
// then found two definitions.
[[maybe_unused]] constexpr std::array kCacheOwnNames = {
    kSettingsFileName,    kSettingsTemporaryFileName, kLocalRecordFileName,
    kInstallLockFileName, kJournalFileName,           kStoreFolderName,
    kNextJournalFileName, kLastUndoFolderName,        kLogFileName,
    kEarlierLogFileName,  kSavedManifestFileName,     kSavedSignatureFileName,
    kSequenceFileName,    kSequenceTemporaryFileName, kSwitchedOffFolderName,
    kGameRecordFileName,  kGameRecordTempFileName};

// gameDir + "\Installcache\" + name, in native form.
std::string cacheFilePath(const AppState& state, const std::string& name);

// True when Windows could take `name`, in the cache folder, for one of
// kCacheOwnNames or a set-aside "damaged-N" folder: the same name in any letter case or with
// trailing dots and blanks, or an 8.3 short name that could stand for it ("INSTAL~1.INI",
// "DATA~1.TXT", or the hashed form "IN1A2B~1.INI" of a crowded folder).
bool isReservedCacheName(const std::string& name);

}  // namespace tervalis
