#include "shell/folder_view_inputs.h"

namespace tervalis {

std::uint64_t FolderViewInputs::follow(const AppState& state, const RunningJobs& jobs) {
    const std::uint64_t changes = state.folderChanges;
    std::shared_ptr<const Release> release = state.release();
    const bool fetched = fetchEnd_.justEnded(jobs.fetch);
    if (changes != folderChanges_ || release != release_ || fetched) {
        ++count_;
    }
    folderChanges_ = changes;
    release_ = std::move(release);
    return count_;
}

}  // namespace tervalis
