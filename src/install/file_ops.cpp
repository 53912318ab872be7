#include "install/file_ops.h"

#include "platform/platform.h"

namespace tervalis {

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
                platform::removeFile(path);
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
