#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tervalis::platform {

// What a rename keeps of a file and a replacement changes: size, write time and
// file ID (no change time, which a rename moves on). The path itself is looked
// at (a link is not followed).
struct PathIdentity {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the system's finest unit
    std::uint64_t volume = 0;
    std::uint64_t fileId = 0;  // 0 where the system gives none
    bool operator==(const PathIdentity& other) const {
        return size == other.size && modified == other.modified && volume == other.volume &&
               fileId == other.fileId;
    }
    bool operator!=(const PathIdentity& other) const { return !(*this == other); }
};

// Nothing when nothing stands at the path or it cannot be asked.
std::optional<PathIdentity> pathIdentity(const std::string& path);

}  // namespace tervalis::platform
