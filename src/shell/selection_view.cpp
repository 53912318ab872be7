#include "shell/selection_view.h"

#include "shell/release_packages.h"

namespace tervalis {

std::string latestFileDateText(const Release& release, std::optional<ReleaseRefusal> refusal) {
    if (refusal && !holdsRelease(release)) {
        return kRefusedDateText;
    }
    return release.latestFileDate;
}

std::vector<std::size_t> otherRowsShown(const AppState& state) {
    const bool dx9 = state.dxMode == 0;
    std::vector<std::size_t> rows;
    if (dx9) {
        rows.push_back(kD912pxy);
    }
    rows.push_back(kReshade);
    if (dx9 && !state.plugins[kArcdps].selected) {
        rows.push_back(kSweetFx);
    }
    return rows;
}

bool showsD912pxyProfiles(const AppState& state) {
    return state.dxMode == 0 && state.plugins[kD912pxy].selected;
}

std::vector<std::size_t> supportRowsShown(const AppState& state) {
    std::vector<std::size_t> rows;
    for (std::size_t position = kFirstSupportRow; position < kPluginCount; ++position) {
        const PluginEntry& row = state.plugins[position];
        if (row.selected && row.downloading) {
            rows.push_back(position);
        }
    }
    return rows;
}

float shownProgress(const PluginEntry& row) {
    // A failed download keeps its real fill: done and failed at 0.4 shows 0.4, while done without
    // failure shows 1.0 even if the counter stopped short.
    return row.downloadDone && !row.downloadFailed ? 1.0f : row.progress.load();
}

}  // namespace tervalis
