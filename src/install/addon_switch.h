#pragma once

#include <string>
#include <vector>

#include "state/file_basics.h"

namespace tervalis {

// Where an entry file waits while the add-ons are switched off, relative to
// the game folder: "\Installcache\switched-off" followed by its own path.
std::string switchedOffPath(const std::string& relative);

// The entry files where the game loads them, by their paths in their own
// letter case ("\bin64\D3D9.dll"), sorted. Reads only.
std::vector<std::string> entryFilesInPlace(const std::string& gameDir);
// The entry files waiting in the switch folder, by their own paths
// ("\bin64\d3d9.dll"), sorted: the add-ons are switched off while there is
// one. Reads only.
std::vector<std::string> switchedOffFiles(const std::string& gameDir);

struct SwitchOutcome {
    // Paths moved, relative to the game folder.
    std::vector<std::string> moved;
    // Switching off: entry files left in place, as the switch folder already
    // holds a file of that name. Switching on: the waiting files whose place a
    // new file has taken, kept beside it under these names instead.
    std::vector<std::string> kept;
};

// Moves every file at an entry name, in any letter case, into the switch folder. Nothing under
// \addons is touched, so every add-on keeps its settings. Throws when a file
// cannot be moved: the run then puts back what it moved.
SwitchOutcome switchAddonsOff(const RunContext& run);
// Puts each waiting file back at its path; where another file (or folder)
// stands there now, in any letter case, that one stays and the waiting one is kept beside it
// ("NAME.tervalis-kept-DATE"), so that nothing is lost either way.
SwitchOutcome switchAddonsOn(const RunContext& run);
// An install or an uninstall while switched off: each waiting file goes into
// the run's store, as any file a run deletes, so that the run's undo (or its
// put-back) brings the folder back switched off; what stands at the entry
// files' places is the run's to handle as when switched on. The paths moved,
// relative to the game folder. Throws when a file cannot be moved: the run
// then puts back what it moved.
std::vector<std::string> dropSwitchedOffFiles(const RunContext& run);

}  // namespace tervalis
