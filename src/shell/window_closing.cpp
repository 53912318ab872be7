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

bool WindowClosing::stopped(const RunningJobs& jobs, DialogQueue& dialogs) {
    if (!stopping_) {
        return false;
    }
    // A run waiting in a box (the d912pxy question, an extraction error) gets
    // the answer a close gives, and goes on to its next step.
    dialogs.answerAllAsClosed();
    return !jobs.anyChanging();
}

}  // namespace tervalis
