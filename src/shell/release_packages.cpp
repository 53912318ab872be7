/*
 * Finds the rows a download run must handle and those a release cannot serve; an empty
 * remoteFileName counts as no package throughout.
 */
#include "shell/release_packages.h"

#include <algorithm>

namespace tervalis {

bool downloadWanted(const AppState& state, const PluginEntry& row) {
    return row.selected || (!state.overseasClient && row.id == kLauncherD3d9Id);
}

std::vector<std::size_t> rowsWithoutPackage(const AppState& state, const Release& release) {
    std::vector<std::size_t> missing;
    // One position indexes both state.plugins and release.rows, so the two must keep the same
    // order.
    for (std::size_t position = 0; position < kPluginCount; ++position) {
        const PluginEntry& row = state.plugins[position];
        if (downloadWanted(state, row) && release.rows[position].remoteFileName.empty()) {
            missing.push_back(position);
        }
    }
    return missing;
}

bool holdsRelease(const Release& release) {
    return std::any_of(release.rows.begin(), release.rows.end(),
                       [](const ReleaseRow& row) { return !row.remoteFileName.empty(); });
}

}  // namespace tervalis
