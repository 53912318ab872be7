#pragma once

#include <mutex>
#include <optional>

#include "remote/fetch_outcome.h"
#include "shell/job.h"
#include "shell/running_jobs.h"

namespace tervalis {

// The window's last fetch as far as a refusal goes: the refusal's box is
// raised once per fetch, the first frame that finds it ended refused, and the
// kind is kept for readers on other threads (the check tab's job).
class FetchRefusalWatch {
  public:
    // Once a frame, on the drawing thread.
    void follow(const RunningJobs& jobs);
    // Why the last fetch's release was refused, while that fetch is the
    // last one and has ended so. Any thread.
    std::optional<ReleaseRefusal> refusal() const;

  private:
    mutable std::mutex mutex_;
    // The last fetch seen ended, so that its box is raised once.
    std::optional<Job<FetchOutcome>> seen_;
    std::optional<ReleaseRefusal> refusal_;
};

}  // namespace tervalis
