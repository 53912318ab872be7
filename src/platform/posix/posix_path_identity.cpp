/*
 * Takes a path's size, modification time, volume and file number from one lstat record, so a
 * symbolic link is described itself rather than its target.
 */
#include <sys/stat.h>

#include "platform/path_identity.h"

namespace tervalis::platform {

std::optional<PathIdentity> pathIdentity(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    PathIdentity identity;
    identity.size = static_cast<std::uint64_t>(info.st_size);
    // 2 s and 5 ns give 2000000005.
    identity.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    identity.fileId = static_cast<std::uint64_t>(info.st_ino);
    return identity;
}

}  // namespace tervalis::platform
