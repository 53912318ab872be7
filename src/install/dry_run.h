#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "install/expected_layout.h"
#include "install/install_plan.h"
#include "install/zip_listing.h"

namespace tervalis {

// A change a plan would make to the game folder, by relative path.
struct PathChange {
    // Kept: something the plan would delete or write over, or write beneath,
    // which stays, failing the step that needed it (`obstacle` says what).
    enum class Kind { Create, Replace, Delete, Kept };
    Kind kind = Kind::Create;
    std::string path;
    bool folder = false;
    // A link deleted: the link alone goes, not what it leads to.
    bool link = false;
    // For a replaced file: whether the bytes at the path would differ.
    bool bytesChange = true;
    Obstacle obstacle = Obstacle::KeptFile;
};

// The stamp of each package's entries, by row and entry.
using EntryStamps = std::map<std::pair<std::size_t, std::string>, EntryStamp>;

// The game folder on names: every file, folder and link outside the cache
// folder, each file standing for itself, with those the system would keep.
// Links to folders inside the game folder are read as what they lead to.
FolderImage readFolderImage(const std::string& gameDir);

// What the plan would change in the folder, in path order, played on names
// from what the folder holds now; `reinstall` answers its question. Changes
// through a link are named where they land.
std::vector<PathChange> plannedChanges(const std::string& gameDir, const InstallPlan& plan,
                                       const PackageEntries& entries, const EntryStamps& stamps,
                                       bool reinstall);

}  // namespace tervalis
