#pragma once

#include <cstddef>
#include <vector>

#include "state/app_state.h"
#include "state/release.h"

namespace tervalis {

// The rows a download run handles: the ticked ones, and in a launcher edition
// its d3d9 file, which the run ticks itself.
bool downloadWanted(const AppState& state, const PluginEntry& row);
// The wanted rows, by position, that the release names no package for. An
// install needs a package for every one: the window and the command line
// refuse it before anything is downloaded or deleted.
std::vector<std::size_t> rowsWithoutPackage(const AppState& state, const Release& release);
// Whether the release names any package: none before a record has been applied.
bool holdsRelease(const Release& release);

}  // namespace tervalis
