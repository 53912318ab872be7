#pragma once

#include <cstdint>
#include <optional>

#include "state/app_state.h"
#include "state/result.h"

namespace tervalis {

// An install, an uninstall or the removal of the addons folder holds its game
// folder: an operating-system lock on "\Installcache\install.lock" that a
// second run, in this process or another (a second window, the command line),
// cannot take, and that ends with the process at the latest. Whoever holds it
// gives it back by letting it go out of scope or by release().
// Why a run was refused: another run holds the lock, this user may not make
// files where the lock goes, something else has taken the lock file's name,
// or a folder the run writes in leads out of the game folder.
enum class LockRefusal { InUse, NoPermission, Unavailable, OutsideLink };

class GameFolderLock {
  public:
    // The lock, or why not, with the path it is about: another run holds the
    // folder (the lock file), this user may not make files in the cache folder
    // or, without one, in the game folder, or may not open another user's lock
    // file (that folder or file), the lock file cannot
    // be made (the cache folder when it is a file, else the lock file, whose
    // name a folder or a link has taken), or the cache folder leads out of the
    // game folder (the link). A run never goes on without it.
    static Result<GameFolderLock, LockRefusal> take(const AppState& state);

    GameFolderLock(GameFolderLock&& other) noexcept;
    GameFolderLock& operator=(GameFolderLock&& other) noexcept;
    GameFolderLock(const GameFolderLock&) = delete;
    GameFolderLock& operator=(const GameFolderLock&) = delete;
    ~GameFolderLock();

    void release();

  private:
    explicit GameFolderLock(std::intptr_t handle) : handle_(handle) {}
    std::optional<std::intptr_t> handle_;
};

}  // namespace tervalis
