#include "install/file_ops.h"

#include "platform/platform.h"
#include "state/run_journal.h"

namespace tervalis {

namespace {

bool exists(const std::string& path) {
    return platform::pathExists(path) || platform::isLink(path);
}

}  // namespace

bool deleteTree(const RunContext& run, const std::string& folder) {
    // An empty path would become the root of the file system.
    if (folder.empty()) {
        return false;
    }
    if (run.journal != nullptr) {
        std::string trimmed = folder;
        // At least one character stays, so a path made only of separators does not become empty.
        while (trimmed.size() > 1 && trimmed.back() == platform::kSeparator) {
            trimmed.pop_back();
        }
        return run.journal->removeTree(trimmed);
    }
    // Tested before the listing, which would otherwise go through the contents of the folder the
    // link points to.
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
                deleteTree(run, path);
                break;
        }
    }
    platform::removeDirectory(folder);
    return true;
}

// A link is there whether or not it leads anywhere, and moves as a link.
bool renameFile(const RunContext& run, const std::string& from, const std::string& to) {
    if (!exists(from) || exists(to)) {
        return false;
    }
    if (run.journal != nullptr) {
        return run.journal->rename(from, to);
    }
    return platform::renameNoReplace(from, to);
}

void copyFile(const RunContext& run, const std::string& from, const std::string& to) {
    if (!platform::pathExists(from) || platform::pathExists(to) || platform::isLink(to)) {
        return;
    }
    if (run.journal != nullptr && !run.journal->clearForWrite(to)) {
        return;
    }
    // Written whole under another name first: a copy cut short never stands
    // under the name the game loads.
    const std::string part = to + kPartSuffix;
    // A part file left by an interrupted copy would make copyFileNoOverwrite refuse, so it is
    // removed first.
    platform::removeFile(part);
    if (platform::copyFileNoOverwrite(from, part) && platform::renameNoReplace(part, to)) {
        // The journal hears of the file only once it stands under its final name.
        if (run.journal != nullptr) {
            run.journal->wroteFile(to);
        }
    } else {
        platform::removeFile(part);
    }
}

}  // namespace tervalis
