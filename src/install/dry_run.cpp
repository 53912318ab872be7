#include "install/dry_run.h"

#include <optional>

#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/catalogue.h"

namespace tervalis {

namespace {

// The row of a file that was there before the run: its entry is its own path.
constexpr std::size_t kFolderFile = kPluginCount;

void readBeneath(const std::string& gameDir, const std::string& relative, FolderImage& image) {
    const auto entries =
        platform::listDirectory(gameDir + platform::nativePath(relative) + platform::kSeparator);
    if (!entries) {
        return;
    }
    for (const platform::DirEntry& entry : *entries) {
        const std::string path = relative + "\\" + entry.name;
        if (entry.kind == platform::EntryKind::Directory) {
            if (path == kCacheFolder) {
                continue;
            }
            image.folders.insert(path);
            readBeneath(gameDir, path, image);
        } else {
            image.files[path] = PlacedFile{kFolderFile, path, false};
            const std::string full = gameDir + platform::nativePath(path);
            if (platform::refusesDeletion(full)) {
                image.undeletable.insert(path);
            }
            if (platform::refusesWriting(full)) {
                image.unwritable.insert(path);
            }
        }
    }
}

std::optional<EntryStamp> stampOf(const std::string& gameDir, const PlacedFile& file,
                                  const EntryStamps& stamps) {
    if (file.row == kFolderFile) {
        return stampOfFile(gameDir + platform::nativePath(file.entry));
    }
    const auto found = stamps.find({file.row, file.entry});
    if (found == stamps.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace

FolderImage readFolderImage(const std::string& gameDir) {
    FolderImage image;
    readBeneath(gameDir, "", image);
    return image;
}

std::vector<PathChange> plannedChanges(const std::string& gameDir, const InstallPlan& plan,
                                       const PackageEntries& entries, const EntryStamps& stamps,
                                       bool reinstall) {
    const FolderImage before = readFolderImage(gameDir);
    const FolderImage after = simulateFolder(plan, entries, before, reinstall);
    std::map<std::string, PathChange> changes;
    for (const auto& [path, file] : before.files) {
        if (after.files.count(path) == 0) {
            changes[path] = {PathChange::Kind::Delete, path};
        }
    }
    for (const auto& [path, file] : after.files) {
        if (before.files.count(path) == 0) {
            changes[path] = {PathChange::Kind::Create, path};
        } else if (file.row != kFolderFile || file.entry != path) {
            // A file put in place again: its bytes may well be the same.
            const auto now = stampOfFile(gameDir + platform::nativePath(path));
            const auto next = stampOf(gameDir, file, stamps);
            changes[path] = {PathChange::Kind::Replace, path, false,
                             !now || !next || !(*now == *next)};
        }
    }
    for (const std::string& folder : before.folders) {
        if (after.folders.count(folder) == 0) {
            changes[folder] = {PathChange::Kind::Delete, folder, true};
        }
    }
    for (const std::string& folder : after.folders) {
        if (before.folders.count(folder) == 0) {
            changes[folder] = {PathChange::Kind::Create, folder, true};
        }
    }
    for (const std::string& path : after.refused) {
        changes[path] = {PathChange::Kind::Kept, path};
    }
    std::vector<PathChange> ordered;
    for (auto& [path, change] : changes) {
        ordered.push_back(std::move(change));
    }
    return ordered;
}

}  // namespace tervalis
