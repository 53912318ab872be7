/*
 * Keeps two runs from working in the same game folder by holding a lock file, and remembers the
 * held handle per AppState. lockGameFolder must come before the run's work and unlockGameFolder
 * after it, with the same AppState object, since its address is the key.
 */
#include "install/install_lock.h"

#include <map>
#include <mutex>

#include "install/file_ops.h"
#include "platform/platform.h"

namespace tervalis {

namespace {

constexpr const char* kInUseText = "另一个安装或卸载正在使用这个游戏目录\r\n请等它结束后再试!";

// Guards the map of held locks; both functions below take it before touching the map.
std::mutex& locksMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<const AppState*, std::intptr_t>& heldLocks() {
    static std::map<const AppState*, std::intptr_t> locks;
    return locks;
}

}  // namespace

bool lockGameFolder(AppState& state) {
    createDirectories(gamePath(state, "\\Installcache"));
    bool busy = false;
    const auto lock = platform::lockFile(gamePath(state, "\\Installcache\\install.lock"), busy);
    if (busy) {
        showMessage("游戏目录正被占用!", kInUseText);
        appendLog(state, "另一个安装或卸载正在使用这个游戏目录,已取消");
        return false;
    }
    // Neither busy nor locked means the lock file could not be used: the run goes on, and
    // unlockGameFolder later finds no entry.
    if (lock) {
        std::lock_guard<std::mutex> guard(locksMutex());
        heldLocks()[&state] = *lock;
    }
    return true;
}

void unlockGameFolder(AppState& state) {
    std::lock_guard<std::mutex> guard(locksMutex());
    const auto held = heldLocks().find(&state);
    if (held != heldLocks().end()) {
        platform::unlockFile(held->second);
        heldLocks().erase(held);
    }
}

}  // namespace tervalis
