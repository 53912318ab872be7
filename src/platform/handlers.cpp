/*
 * Keeps one dialog handler and one pause function for the whole process behind a shared mutex, and
 * sends each box, question and pause to whichever is installed. Both start as the native versions.
 * The calls that take a continuation hand it to the handler when it can defer, and otherwise block
 * and run it on the calling thread before they return.
 */
#include <mutex>
#include <utility>

#include "platform/platform.h"

namespace tervalis::platform {

namespace {

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Returns the shared slot itself, so callers hold handlerMutex() while they read or assign it.
DialogHandler& currentDialogHandler() {
    static DialogHandler handler = nativeDialogHandler();
    return handler;
}

std::function<void(int)>& currentPause() {
    static std::function<void(int)> pauseFunction = nativePause;
    return pauseFunction;
}

// The handler is copied under the lock and called outside it: a box may stay open
// for a long time and other threads must still be able to show their own.
DialogHandler dialogHandler() {
    std::lock_guard<std::mutex> lock(handlerMutex());
    return currentDialogHandler();
}

}  // namespace

void setDialogHandler(DialogHandler handler) {
    std::lock_guard<std::mutex> lock(handlerMutex());
    currentDialogHandler() = std::move(handler);
}

void showMessageBox(const std::string& caption, const std::string& text) {
    dialogHandler().message(caption, text);
}

void showMessageBoxThen(const std::string& caption, const std::string& text,
                        std::function<void()> after) {
    // One copy serves both the test and the call, so a handler installed in between cannot leave
    // them disagreeing.
    const DialogHandler handler = dialogHandler();
    if (handler.messageThen) {
        handler.messageThen(caption, text, std::move(after));
        return;
    }
    handler.message(caption, text);
    after();
}

bool askYesNo(const std::string& caption, const std::string& text) {
    return dialogHandler().askYesNo(caption, text);
}

void askYesNoThen(const std::string& caption, const std::string& text,
                  std::function<void(bool yes)> then) {
    const DialogHandler handler = dialogHandler();
    if (handler.askYesNoThen) {
        handler.askYesNoThen(caption, text, std::move(then));
        return;
    }
    then(handler.askYesNo(caption, text));
}

void setPauseFunction(std::function<void(int)> pauseFunction) {
    std::lock_guard<std::mutex> lock(handlerMutex());
    currentPause() = std::move(pauseFunction);
}

void pause(int milliseconds) {
    // Lives outside the locked block because the wait happens after the lock is released;
    // otherwise one pause would hold up other threads' boxes and pauses.
    std::function<void(int)> pauseFunction;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        pauseFunction = currentPause();
    }
    pauseFunction(milliseconds);
}

}  // namespace tervalis::platform
