/*
 * Puts recording functions in place of the platform's dialog and pause functions on construction,
 * and the native ones back on destruction. The installed functions hold the recorder's address, so
 * it must outlive every call to them. One mutex per recorder guards its lists, and readers get
 * copies.
 */
#include "support/recorders.h"

#include <numeric>

#include "platform/platform.h"

namespace tervalis::test {

DialogRecorder::DialogRecorder() {
    platform::DialogHandler handler;
    handler.message = [this](const std::string& caption, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        dialogs_.push_back({caption, text, false});
    };
    handler.askYesNo = [this](const std::string& caption, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the answer is chosen, so a question is kept even when the script has run
        // out.
        dialogs_.push_back({caption, text, true});
        if (answers_.empty()) {
            return false;
        }
        const bool yes = answers_.front();
        answers_.pop_front();
        return yes;
    };
    platform::setDialogHandler(std::move(handler));
}

DialogRecorder::~DialogRecorder() {
    // Restores the native handler, not the one set before, so recorders of one kind must not
    // overlap.
    platform::setDialogHandler(platform::nativeDialogHandler());
}

void DialogRecorder::answerNext(bool yes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Answers are used in the order they were added, one for each question; plain messages use
    // none.
    answers_.push_back(yes);
}

std::vector<Dialog> DialogRecorder::dialogs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dialogs_;
}

PauseRecorder::PauseRecorder() {
    platform::setPauseFunction([this](int milliseconds) {
        std::lock_guard<std::mutex> lock(mutex_);
        pauses_.push_back(milliseconds);
    });
}

PauseRecorder::~PauseRecorder() {
    platform::setPauseFunction(platform::nativePause);
}

std::vector<int> PauseRecorder::pauses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pauses_;
}

int PauseRecorder::total() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::accumulate(pauses_.begin(), pauses_.end(), 0);
}

}  // namespace tervalis::test
