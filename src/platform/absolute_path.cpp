/*
 * Joins a relative path to the current folder as plain text: "." and ".." stay, and the path need
 * not exist.
 */
#include "platform/platform.h"

namespace tervalis::platform {

std::optional<std::string> absolutePath(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    if (isAbsolutePath(path)) {
        return path;
    }
    const std::string current = currentDirectory();
    if (current.empty()) {
        return std::nullopt;
    }
    // A root such as "/" already ends in the separator.
    if (current.back() == kSeparator) {
        return current + path;
    }
    return current + kSeparator + path;
}

}  // namespace tervalis::platform
