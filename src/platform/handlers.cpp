#include <mutex>
#include <utility>

#include "platform/platform.h"

namespace tervalis::platform {

namespace {

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

DialogHandler& currentDialogHandler() {
    static DialogHandler handler = nativeDialogHandler();
    return handler;
}

std::function<void(int)>& currentPause() {
    static std::function<void(int)> pauseFunction = nativePause;
    return pauseFunction;
}

}  // namespace

void setDialogHandler(DialogHandler handler) {
    std::lock_guard<std::mutex> lock(handlerMutex());
    currentDialogHandler() = std::move(handler);
}

// The handler is copied under the lock and called outside it: a box may stay open
// for a long time and other threads must still be able to show their own.
void showMessageBox(const std::string& caption, const std::string& text) {
    DialogHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        handler = currentDialogHandler();
    }
    handler.message(caption, text);
}

bool askYesNo(const std::string& caption, const std::string& text) {
    DialogHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        handler = currentDialogHandler();
    }
    return handler.askYesNo(caption, text);
}

void setPauseFunction(std::function<void(int)> pauseFunction) {
    std::lock_guard<std::mutex> lock(handlerMutex());
    currentPause() = std::move(pauseFunction);
}

void pause(int milliseconds) {
    std::function<void(int)> pauseFunction;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        pauseFunction = currentPause();
    }
    pauseFunction(milliseconds);
}

}  // namespace tervalis::platform
