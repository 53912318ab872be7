/*
 * Makes sure that one run at a time works in a game folder. take() first checks that the cache
 * folder does not lead elsewhere, then makes it and locks install.lock in it; when the lock cannot
 * be had, it looks for the cause and names the path concerned. The handle has one owner at a time:
 * moving hands it on and empties the source, and release() or the destructor gives it back.
 */
#include "state/game_folder_lock.h"

#include <utility>

#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/file_basics.h"
#include "state/folder_guard.h"

namespace tervalis {

Result<GameFolderLock, LockRefusal> GameFolderLock::take(const AppState& state) {
    // Asked before createDirectories(): through a link, the folder and the lock file would be made
    // outside the game folder.
    if (const auto inside = writtenFoldersStayInside(state, kCacheFolder); !inside) {
        return inside.error();
    }
    const std::string cache = gamePath(state, "\\Installcache");
    createDirectories(cache);
    const std::string lockFile = gamePath(state, "\\Installcache\\install.lock");
    bool busy = false;
    if (const auto handle = platform::lockFile(lockFile, busy)) {
        return GameFolderLock(*handle);
    }
    if (busy) {
        return Error<LockRefusal>{LockRefusal::InUse, lockFile};
    }
    if (platform::pathExists(cache) && !platform::isDirectory(cache)) {
        return Error<LockRefusal>{LockRefusal::Unavailable, cache};
    }
    const std::string where = platform::isDirectory(cache) ? cache : state.gameDir;
    if (!platform::mayCreateFilesIn(where)) {
        return Error<LockRefusal>{LockRefusal::NoPermission, where};
    }
    // Another user's lock file: the folder may take files, this one may not be opened.
    if (platform::fileSize(lockFile) && platform::refusesWriting(lockFile)) {
        return Error<LockRefusal>{LockRefusal::NoPermission, lockFile};
    }
    return Error<LockRefusal>{LockRefusal::Unavailable, lockFile};
}

GameFolderLock::GameFolderLock(GameFolderLock&& other) noexcept
    : handle_(std::exchange(other.handle_, std::nullopt)) {}

GameFolderLock& GameFolderLock::operator=(GameFolderLock&& other) noexcept {
    if (this != &other) {
        // The lock held so far goes back first; overwriting its handle would leave it locked with
        // no owner.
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
