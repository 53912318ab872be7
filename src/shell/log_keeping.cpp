#include "shell/log_keeping.h"

#include <cstdint>
#include <utility>

#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/folder_guard.h"
#include "state/game_folder_lock.h"
#include "state/log_file.h"

namespace tervalis {

bool keepLogFile(AppState& state, const std::string& secret, std::uint64_t earlierFromBytes) {
    // Nothing is written through a link: the file stays in the game folder.
    const std::string path = cacheFilePath(state, kLogFileName);
    const std::string earlier = cacheFilePath(state, kEarlierLogFileName);
    if (!platform::isDirectory(gamePath(state, kCacheFolder)) ||
        outsideLinkOn(state, kCacheFolder) || platform::isLink(path) || platform::isLink(earlier)) {
        return false;
    }
    // Only a plain file with no other name: opening a pipe of that name would
    // hold the window, and a second name may lie outside the game folder.
    for (const std::string& name : {path, earlier}) {
        if (platform::pathExists(name) &&
            (!platform::fileSize(name) || platform::nameCount(name).value_or(1) > 1)) {
            return false;
        }
    }
    LogFile::Options options;
    options.secret = secret;
    const auto lock = GameFolderLock::take(state);
    options.earlierFromBytes = lock ? earlierFromBytes : UINT64_MAX;
    auto file = LogFile::open(path, earlier, options);
    if (!file) {
        return false;
    }
    state.writeLogTo(std::move(file));
    return true;
}

}  // namespace tervalis
