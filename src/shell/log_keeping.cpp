#include "shell/log_keeping.h"

#include <cstdint>
#include <utility>

#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/game_folder_lock.h"
#include "state/log_file.h"

namespace tervalis {

bool keepLogFile(AppState& state, const std::string& secret, std::uint64_t earlierFromBytes) {
    if (!platform::isDirectory(gamePath(state, kCacheFolder))) {
        return false;
    }
    LogFile::Options options;
    options.secret = secret;
    const auto lock = GameFolderLock::take(state);
    options.earlierFromBytes = lock ? earlierFromBytes : UINT64_MAX;
    auto file = LogFile::open(cacheFilePath(state, kLogFileName),
                              cacheFilePath(state, kEarlierLogFileName), options);
    if (!file) {
        return false;
    }
    state.writeLogTo(std::move(file));
    return true;
}

}  // namespace tervalis
