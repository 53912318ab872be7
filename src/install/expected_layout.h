#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "install/install_plan.h"
#include "install/install_plan_builder.h"
#include "state/catalogue.h"

namespace tervalis {

// What an install is asked for: the saved DirectX mode, d912pxy profile,
// edition and ticks, and which of the two installs ran.
struct LayoutChoices {
    std::int32_t dxMode = 0;
    std::int32_t d912pxyProfile = 2;
    bool launcher = false;
    std::array<bool, kPluginCount> selected{};
    bool troubleshoot = false;
};

// Where a placed file comes from: an entry of a row's package.
struct PlacedFile {
    std::size_t row = 0;
    std::string entry;  // relative to the package's root, with backslashes
    // The install never replaces it once there: another content is the player's.
    bool kept = false;
};

// Relative path in the game folder (with backslashes) -> its source.
using Layout = std::map<std::string, PlacedFile>;
// The entries of each row's package (the configuration package is row
// kConfigurationRow) in archive order, with backslashes, a folder's ending in
// one; empty for a package that is not at hand.
using PackageEntries = std::array<std::vector<std::string>, kPluginCount>;

// The names the install steps rely on in each package: what a package that is
// not at hand is taken to hold.
PackageEntries namesTheStepsUse();

// What stands where a step needs to write, and stays: a file the system keeps
// (read-only), a folder where a file goes, a file where a folder goes, or a
// link the step will not follow (one that leads nowhere, or out of the folder
// an extraction writes into).
enum class Obstacle { KeptFile, Folder, File, Link };

// A game folder on names: its files and its folders (relative, with
// backslashes), and the files the system keeps where they are (read-only):
// a deletion leaves them, an extraction that would write over one fails there
// and writes nothing after it.
struct FolderImage {
    Layout files;
    std::set<std::string> folders;
    // Links to folders inside the game folder, each with the folder it leads
    // to (its real path): steps go through them, but a deletion at the link's
    // own path removes the link alone.
    std::map<std::string, std::string> links;
    // Links that lead nowhere (true) or to a folder outside the game folder:
    // nothing goes through them; a deletion of the tree at one removes it.
    std::map<std::string, bool> strayLinks;
    std::set<std::string> undeletable;
    std::set<std::string> unwritable;
    // Once played: what stood in the way of the plan, by path.
    std::map<std::string, Obstacle> refused;
    // Once played: every folder in which the plan makes, writes, renames or
    // deletes something, as it stood then.
    std::set<std::string> writtenIn;
};

// What a folder holding `start` holds once the plan has run, played on names.
FolderImage simulateFolder(const InstallPlan& plan, const PackageEntries& entries,
                           FolderImage start, bool reinstall);

// The files a folder holding `start` (and the folders above them) holds once
// the plan has run, the plan played on names alone with its rules (copies
// never overwrite, renames never replace); `reinstall` answers its question.
Layout simulatePlan(const InstallPlan& plan, const PackageEntries& entries, Layout start,
                    bool reinstall);

// The install's inputs for these choices, with the catalogue's rows and
// nothing of d912pxy in the folder.
PlanInputs planInputsOf(const LayoutChoices& choices);

// The files an install with these choices leaves in an empty folder: its plan
// simulated, a question answered by keeping what is there.
Layout expectedLayout(const LayoutChoices& choices, const PackageEntries& entries);

}  // namespace tervalis
