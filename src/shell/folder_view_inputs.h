#pragma once

#include <cstdint>
#include <memory>

#include "shell/job.h"
#include "shell/running_jobs.h"
#include "state/app_state.h"

namespace tervalis {

// Counts the moments after which a report on the folder made before is stale:
// a run or a put-back has ended, a release is held, a fetch has ended (it may
// have been refused). The check tab compares the count it saw with this one,
// so that it and the rows judge by the same release.
class FolderViewInputs {
  public:
    // On the drawing thread; the count as of now.
    std::uint64_t follow(const AppState& state, const RunningJobs& jobs);

  private:
    std::uint64_t count_ = 0;
    std::uint64_t folderChanges_ = 0;
    std::shared_ptr<const Release> release_;
    EndWatch<decltype(RunningJobs::fetch)::value_type> fetchEnd_;
};

}  // namespace tervalis
