#include "shell/window_closing.h"

#include "platform/platform.h"

namespace tervalis {

bool WindowClosing::closePressed(const RunningJobs& jobs) {
    if (!jobs.anyChanging()) {
        return true;
    }
    if (!asking_ && !stopping_) {
        asking_ = true;
        platform::askYesNoThen(kCloseCaption, kCloseQuestion, [this, &jobs](bool yes) {
            asking_ = false;
            if (yes) {
                stopping_ = true;
                jobs.stopChanging();
            }
        });
    }
    return false;
}

bool WindowClosing::endAsked(const RunningJobs& jobs) {
    if (!stopping_) {
        stopping_ = true;
        jobs.stopChanging();
    }
    return !jobs.anyChanging();
}

bool WindowClosing::stopped(const RunningJobs& jobs, DialogQueue& dialogs) {
    if (!stopping_) {
        return false;
    }
    // A run waiting in a box (the d912pxy question, an extraction error) gets
    // the answer a close gives, and goes on to its next step.
    dialogs.answerAllAsClosed();
    return !jobs.anyChanging();
}

bool endJobs(const RunningJobs& jobs, const DoctorTab& doctor, DialogQueue& dialogs,
             std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The check changes nothing and asks nothing: it ends on its own.
    jobs.stopAll();
    dialogs.closeForGood();
    return jobs.endedBy(deadline) && (!doctor.job() || doctor.job()->waitUntil(deadline));
}

}  // namespace tervalis
