#include <windows.h>

#include "platform/path_identity.h"

namespace tervalis::platform {

// Opened without any access right, the reparse point itself rather than its
// target, and with backup semantics so that a folder opens too.
std::optional<PathIdentity> pathIdentity(const std::string& path) {
    HANDLE file = CreateFileA(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool asked = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!asked) {
        return std::nullopt;
    }
    PathIdentity identity;
    identity.size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    identity.modified = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
        info.ftLastWriteTime.dwLowDateTime);
    identity.volume = info.dwVolumeSerialNumber;
    identity.fileId = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return identity;
}

}  // namespace tervalis::platform
