/*
 * Writes the new content under a temporary name and renames it over the target only after the
 * write, the flush and the close have all succeeded.
 */
#include "state/file_replace.h"

#include <cstdio>

#include "platform/platform.h"

namespace tervalis {

namespace {

bool writeWholeFile(const std::string& path, const std::string& data, FileDurability durability) {
    std::FILE* file = platform::openForReplace(path);
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    const bool flushed =
        durability == FileDurability::OnDisk ? platform::flushToDisk(file) : std::fflush(file) == 0;
    // fclose stands first so that the file is closed even after a failed write, and its own
    // failure counts as well.
    return std::fclose(file) == 0 && written && flushed;
}

// Opening for update changes nothing, and fails where writing would: a
// read-only file, or one another program holds.
bool isWritable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

}  // namespace

bool replaceFile(const std::string& path, const std::string& temporary, const std::string& data,
                 FileDurability durability) {
    // A missing target passes, since there is nothing to protect.
    if (platform::pathExists(path) && !isWritable(path)) {
        return false;
    }
    if (writeWholeFile(temporary, data, durability) && platform::renameReplace(temporary, path)) {
        return true;
    }
    // Reached when either the write or the rename failed, so a partial temporary file is not left
    // behind.
    platform::removeFile(temporary);
    return false;
}

}  // namespace tervalis
