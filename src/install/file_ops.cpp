#include "install/file_ops.h"

#include "platform/platform.h"
#include "state/text_escape.h"

namespace tervalis {

void createDirectories(const std::string& path) {
    std::string prefix;
    for (std::size_t i = 0; i < path.size(); ++i) {
        prefix += path[i];
        if (path[i] != platform::kSeparator && i + 1 != path.size()) {
            continue;
        }
        if (!platform::pathExists(prefix) && !platform::makeDirectory(prefix)) {
            return;
        }
    }
}

bool deleteTree(AppState& state, const std::string& folder) {
    // An empty path would become the root of the file system.
    if (folder.empty()) {
        return false;
    }
    if (platform::isLink(folder)) {
        platform::removeLink(folder);
        return true;
    }
    std::string base = folder;
    if (base.back() != platform::kSeparator) {
        base += platform::kSeparator;
    }
    const auto entries = platform::listDirectory(base);
    if (!entries) {
        return false;
    }
    for (const platform::DirEntry& entry : *entries) {
        const std::string path = base + entry.name;
        switch (entry.kind) {
            case platform::EntryKind::File:
                platform::deleteFile(path);
                break;
            case platform::EntryKind::Link:
                platform::removeLink(path);
                break;
            case platform::EntryKind::Directory:
                deleteTree(state, path);
                break;
        }
    }
    platform::removeDirectory(folder);
    return true;
}

bool deleteFile(AppState& state, const std::string& path) {
    if (!platform::pathExists(path)) {
        return true;
    }
    const bool deleted = platform::deleteFile(path);
    // The path may end in a name from the manifest.
    appendLog(state, "删除" + escapeForDisplay(path) + (deleted ? "成功" : "失败"));
    return deleted;
}

void renameFile(const std::string& from, const std::string& to) {
    if (platform::pathExists(from) && !platform::pathExists(to)) {
        platform::renameNoReplace(from, to);
    }
}

void copyFile(const std::string& from, const std::string& to) {
    if (platform::pathExists(from)) {
        platform::copyFileNoOverwrite(from, to);
    }
}

}  // namespace tervalis
