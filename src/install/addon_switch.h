#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "state/file_basics.h"

namespace tervalis {

// Where an entry file waits while the add-ons are switched off, relative to
// the game folder: "\Installcache\switched-off" followed by its path there,
// as switchedOffFiles names it.
std::string switchedOffPath(const std::string& waiting);

// The entry files (or links) where the game loads them, by their paths in
// their own letter case ("\bin64\D3D9.dll"), sorted. Reads only.
std::vector<std::string> entryFilesInPlace(const std::string& gameDir);
// The entry files (or links) waiting in the switch folder, by their paths
// there, sorted: the first of a name by its own path ("\bin64\d3d9.dll"), a
// second of that name in any letter case beneath "\2" ("\2\bin64\D3D9.DLL"), a
// third beneath "\3", and so on. The add-ons are switched off while there is
// one. Reads only.
std::vector<std::string> switchedOffFiles(const std::string& gameDir);

// What keeps the switch from moving a file, when it can be told.
struct SwitchObstacle {
    enum class Kind {
        // Something that is not a folder stands where a folder must be.
        NotAFolder,
        // This user may not make or remove files in the folder.
        NotWritable,
        // A link the system shows as the file it leads to (Wine shows a Linux
        // link so): a move would take that file, never the link.
        LinkShownAsAFile,
    };
    Kind kind;
    // Its full path.
    std::string path;
};

// Thrown when an entry file cannot be moved, or one is left at its place: the
// run then puts back what it moved. Its text names the file.
class SwitchMoveFailed : public std::runtime_error {
  public:
    SwitchMoveFailed(const std::string& file, bool back, std::optional<SwitchObstacle> obstacle);
    // The full path of the file.
    std::string file;
    std::optional<SwitchObstacle> obstacle;
};

struct SwitchOutcome {
    // Paths moved, relative to the game folder: the places switched off or
    // filled again.
    std::vector<std::string> moved;
    // Switching on: the waiting files whose place another file has taken,
    // kept beside it under these names instead.
    std::vector<std::string> kept;
};

// Moves every file or link at an entry name, in any letter case, into the
// switch folder; a link is moved as a link, never followed. Nothing under
// \addons is touched, so every add-on keeps its settings. Done only when no
// entry file is left at its place: otherwise SwitchMoveFailed, checked for
// obstacles before the first move, and the run puts back what it moved.
SwitchOutcome switchAddonsOff(const RunContext& run);
// Puts each waiting file back at its path, the last moved aside first; where
// another file (or folder) stands there now, in any letter case, that one
// stays and the waiting one is kept beside it ("NAME.tervalis-kept-DATE"), so
// that nothing is lost either way. Two spellings of a name that waited side by
// side both come back. Throws SwitchMoveFailed as switching off does.
SwitchOutcome switchAddonsOn(const RunContext& run);
// An install or an uninstall while switched off: each waiting file goes into
// the run's store, as any file a run deletes, so that the run's undo (or its
// put-back) brings the folder back switched off; what stands at the entry
// files' places is the run's to handle as when switched on. The paths moved,
// relative to the game folder. Throws when a file cannot be moved: the run
// then puts back what it moved.
std::vector<std::string> dropSwitchedOffFiles(const RunContext& run);

}  // namespace tervalis
