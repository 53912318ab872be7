/*
 * Starts threads so that a refusal by the system or by an installed callback reaches the caller as
 * the same ThreadStartError. setThreadStartRefusal stores the callback under a mutex, and each
 * startThread asks it first.
 */
#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/platform.h"

namespace tervalis::platform {

namespace {

std::mutex& refusalMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<bool(const std::string&)>& currentRefusal() {
    static std::function<bool(const std::string&)> refuses;
    return refuses;
}

bool refused(const std::string& what) {
    // Copied under the lock and called outside it, so a callback may call setThreadStartRefusal
    // itself without a deadlock.
    std::function<bool(const std::string&)> refuses;
    {
        std::lock_guard<std::mutex> lock(refusalMutex());
        refuses = currentRefusal();
    }
    return refuses && refuses(what);
}

}  // namespace

std::thread startThread(const std::string& what, std::function<void()> body) {
    try {
        if (refused(what)) {
            // What the system throws when it is out of threads.
            throw std::system_error(EAGAIN, std::generic_category());
        }
        return std::thread(std::move(body));
    } catch (const std::system_error& error) {
        throw ThreadStartError("无法启动线程:" + what + "(" + error.what() + ")");
    }
}

// An empty function lifts the refusal.
void setThreadStartRefusal(std::function<bool(const std::string& what)> refuses) {
    std::lock_guard<std::mutex> lock(refusalMutex());
    currentRefusal() = std::move(refuses);
}

}  // namespace tervalis::platform
