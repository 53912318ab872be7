#include "state/game_folder_lock.h"

#include <utility>

#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/file_basics.h"
#include "state/folder_guard.h"

namespace tervalis {

namespace {

constexpr const char* kInUseText = "另一个安装或卸载正在使用这个游戏目录\r\n请等它结束后再试!";

// Why the lock file could not be made, in words a player can act on.
void refuseUnlockable(AppState& state) {
    const std::string cache = gamePath(state, "\\Installcache");
    const bool cacheIsFile = platform::pathExists(cache) && !platform::isDirectory(cache);
    const std::string text =
        cacheIsFile ? "游戏目录下的Installcache不是文件夹\r\n请删除或改名这个文件后再试!"
                    : "无法创建" + gamePath(state, "\\Installcache\\install.lock") +
                          "\r\n请删除这个同名的文件夹或链接后再试!";
    showMessage("无法锁定游戏目录!", text);
    appendLog(state, "无法锁定游戏目录,已取消");
}

}  // namespace

std::optional<GameFolderLock> GameFolderLock::take(AppState& state, LockRefusal* refusal,
                                                   bool quiet) {
    if (refuseOutsideLink(state, refusal, kCacheFolder)) {
        return std::nullopt;
    }
    createDirectories(gamePath(state, "\\Installcache"));
    bool busy = false;
    const auto handle = platform::lockFile(gamePath(state, "\\Installcache\\install.lock"), busy);
    if (handle) {
        return GameFolderLock(*handle);
    }
    if (!quiet && busy) {
        showMessage("游戏目录正被占用!", kInUseText);
        appendLog(state, "另一个安装或卸载正在使用这个游戏目录,已取消");
    } else if (!quiet) {
        refuseUnlockable(state);
    }
    if (refusal != nullptr) {
        *refusal = busy ? LockRefusal::InUse : LockRefusal::Unavailable;
    }
    return std::nullopt;
}

GameFolderLock::GameFolderLock(GameFolderLock&& other) noexcept
    : handle_(std::exchange(other.handle_, std::nullopt)) {}

GameFolderLock& GameFolderLock::operator=(GameFolderLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, std::nullopt);
    }
    return *this;
}

GameFolderLock::~GameFolderLock() {
    release();
}

void GameFolderLock::release() {
    if (handle_) {
        platform::unlockFile(*handle_);
        handle_.reset();
    }
}

}  // namespace tervalis
