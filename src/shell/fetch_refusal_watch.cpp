#include "shell/fetch_refusal_watch.h"

#include "shell/refusal_box.h"

namespace tervalis {

void FetchRefusalWatch::follow(const RunningJobs& jobs) {
    // Whether it ended and how, read once: it may end between two looks.
    const bool ended = jobs.fetch && jobs.fetch->finished();
    const std::optional<ReleaseRefusal> now =
        ended ? jobs.fetch->wait().refusal : std::optional<ReleaseRefusal>();
    const bool endedNow = ended && !(seen_ && *seen_ == *jobs.fetch);
    if (endedNow) {
        seen_ = jobs.fetch;
    }
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        refusal_ = now;
    }
    if (endedNow && now) {
        showReleaseRefusal(*now);
    }
}

std::optional<ReleaseRefusal> FetchRefusalWatch::refusal() const {
    const std::lock_guard<std::mutex> guard(mutex_);
    return refusal_;
}

}  // namespace tervalis
