#include "install/dry_run.h"

#include <algorithm>
#include <optional>

#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/catalogue.h"

namespace tervalis {

namespace {

// The row of a file that was there before the run: its entry is its own path.
constexpr std::size_t kFolderFile = kPluginCount;

// The path of a real folder relative to the game folder's real path, with
// backslashes ("" for the game folder).
std::string relativeTo(const std::string& real, const std::string& gameReal) {
    std::string relative = real.substr(gameReal.size());
    std::replace(relative.begin(), relative.end(), platform::kSeparator, '\\');
    return relative;
}

void readFile(const std::string& full, const std::string& path, FolderImage& image) {
    image.files[path] = PlacedFile{kFolderFile, path, false};
    if (platform::refusesDeletion(full)) {
        image.undeletable.insert(path);
    }
    if (platform::refusesWriting(full)) {
        image.unwritable.insert(path);
    }
}

// A link to a file stands for the file; one to a folder inside the game
// folder is followed where the steps go, its folder read at its own place.
void readLink(const std::string& full, const std::string& path,
              const std::optional<std::string>& gameReal, FolderImage& image) {
    if (!platform::pathExists(full)) {
        image.strayLinks[path] = true;
        return;
    }
    if (!platform::isDirectory(full)) {
        readFile(full, path, image);
        return;
    }
    const auto real = platform::realPath(full);
    if (real && gameReal && platform::isSameOrBeneath(*real, *gameReal)) {
        image.links[path] = relativeTo(*real, *gameReal);
    } else {
        image.strayLinks[path] = false;
    }
}

void readBeneath(const std::string& gameDir, const std::optional<std::string>& gameReal,
                 const std::string& relative, FolderImage& image) {
    const auto entries =
        platform::listDirectory(gameDir + platform::nativePath(relative) + platform::kSeparator);
    if (!entries) {
        return;
    }
    for (const platform::DirEntry& entry : *entries) {
        const std::string path = relative + "\\" + entry.name;
        const std::string full = gameDir + platform::nativePath(path);
        if (entry.kind == platform::EntryKind::Directory) {
            if (path == kCacheFolder) {
                continue;
            }
            image.folders.insert(path);
            readBeneath(gameDir, gameReal, path, image);
        } else if (entry.kind == platform::EntryKind::Link) {
            readLink(full, path, gameReal, image);
        } else {
            readFile(full, path, image);
        }
    }
}

std::optional<EntryStamp> stampOf(const std::string& gameDir, const PlacedFile& file,
                                  const EntryStamps& stamps) {
    // For a file from the folder, entry is still the path it had before the run. After a simulated
    // move the stamp is therefore read where the bytes lie on disk now.
    if (file.row == kFolderFile) {
        return stampOfFile(gameDir + platform::nativePath(file.entry));
    }
    const auto found = stamps.find({file.row, file.entry});
    // A package entry without a stamp gives no value, which plannedChanges treats as a difference.
    if (found == stamps.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace

FolderImage readFolderImage(const std::string& gameDir) {
    FolderImage image;
    readBeneath(gameDir, platform::realPath(gameDir), "", image);
    return image;
}

std::vector<PathChange> plannedChanges(const std::string& gameDir, const InstallPlan& plan,
                                       const PackageEntries& entries, const EntryStamps& stamps,
                                       bool reinstall) {
    const FolderImage before = readFolderImage(gameDir);
    const FolderImage after = simulateFolder(plan, entries, before, reinstall);
    // By path; at one path a deletion (of a link, say) comes before what takes its place.
    std::map<std::pair<std::string, bool>, PathChange> changes;
    for (const auto& [path, file] : before.files) {
        if (after.files.count(path) == 0) {
            changes[{path, false}] = {PathChange::Kind::Delete, path};
        }
    }
    for (const auto& [path, file] : after.files) {
        if (before.files.count(path) == 0) {
            changes[{path, true}] = {PathChange::Kind::Create, path};
        } else if (file.row != kFolderFile || file.entry != path) {
            // A file put in place again: its bytes may well be the same.
            const auto now = stampOfFile(gameDir + platform::nativePath(path));
            const auto next = stampOf(gameDir, file, stamps);
            changes[{path, true}] = {PathChange::Kind::Replace, path, false, false,
                                     !now || !next || !(*now == *next)};
        }
    }
    for (const std::string& folder : before.folders) {
        if (after.folders.count(folder) == 0) {
            changes[{folder, false}] = {PathChange::Kind::Delete, folder, true};
        }
    }
    for (const std::string& folder : after.folders) {
        if (before.folders.count(folder) == 0) {
            changes[{folder, true}] = {PathChange::Kind::Create, folder, true};
        }
    }
    for (const auto& [path, target] : before.links) {
        if (after.links.count(path) == 0) {
            changes[{path, false}] = {PathChange::Kind::Delete, path, false, true};
        }
    }
    for (const auto& [path, nowhere] : before.strayLinks) {
        if (after.strayLinks.count(path) == 0) {
            changes[{path, false}] = {PathChange::Kind::Delete, path, false, true};
        }
    }
    for (const auto& [path, obstacle] : after.refused) {
        const bool folder = before.folders.count(path) != 0 || before.links.count(path) != 0;
        changes[{path, true}] = {PathChange::Kind::Kept, path, folder, false, true, obstacle};
    }
    std::vector<PathChange> ordered;
    for (auto& [path, change] : changes) {
        ordered.push_back(std::move(change));
    }
    return ordered;
}

}  // namespace tervalis
