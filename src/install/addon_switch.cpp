#include "install/addon_switch.h"

#include <algorithm>
#include <utility>

#include "install/file_ops.h"
#include "install/placement.h"
#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/device_names.h"
#include "state/journal_rollback.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

bool isEntryName(const std::string& name) {
    const std::string upper = asciiUpper(name);
    return std::any_of(kEntryDllNames.begin(), kEntryDllNames.end(),
                       [&upper](const char* entry) { return upper == asciiUpper(entry); });
}

// Spelled as the loader's own name is, which goes aside first: another
// spelling of it is the second of that name.
bool spelledAsTheEntry(const std::string& relative) {
    const std::string name = relative.substr(relative.find_last_of('\\') + 1);
    return std::any_of(kEntryDllNames.begin(), kEntryDllNames.end(),
                       [&name](const char* entry) { return name == entry; });
}

std::string inGame(const std::string& gameDir, const std::string& relative) {
    return gameDir + platform::nativePath(relative);
}

bool exists(const std::string& path) {
    return platform::pathExists(path) || platform::isLink(path);
}

std::string parentOf(const std::string& path) {
    return path.substr(0, path.find_last_of("\\/"));
}

// The entry files (or links, moved as links) in `base` + each entry folder,
// by their paths beneath `base` in their own letter case, sorted.
std::vector<std::string> entryFilesBeneath(const std::string& gameDir, const std::string& base) {
    std::vector<std::string> found;
    for (const char* folder : kEntryDllFolders) {
        const auto entries = platform::listDirectory(inGame(gameDir, base + folder));
        for (const platform::DirEntry& entry :
             entries.value_or(std::vector<platform::DirEntry>{})) {
            if (entry.kind != platform::EntryKind::Directory && isEntryName(entry.name)) {
                found.push_back(std::string(folder) + "\\" + entry.name);
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The folder in the switch folder that the copy-th file of one name waits
// beneath: the switch folder itself for the first, "\2" for the second, ...
std::string copyFolder(int copy) {
    return copy == 1 ? std::string() : "\\" + std::to_string(copy);
}

// The copy a folder in the switch folder holds: 2 for "2", and so on; 0 for
// any other name.
int copyNumber(const std::string& name) {
    const bool digits =
        !name.empty() && name.size() <= 9 && name[0] != '0' &&
        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int copy = digits ? std::stoi(name) : 0;
    return copy >= 2 ? copy : 0;
}

// Which copy of its name a waiting path is, and the place it came from.
std::pair<int, std::string> copyAndPlace(const std::string& waiting) {
    const std::size_t cut = waiting.find('\\', 1);
    const int copy = cut == std::string::npos ? 0 : copyNumber(waiting.substr(1, cut - 1));
    return copy == 0 ? std::make_pair(1, waiting) : std::make_pair(copy, waiting.substr(cut));
}

// Something stands at the path, or at the same name in another letter case,
// which Windows and Wine take for it; `besides` (the other spellings this run
// has put back, side by side before) aside.
bool taken(const std::string& gameDir, const std::string& relative,
           const std::vector<std::string>& besides = {}) {
    const std::size_t cut = relative.find_last_of('\\');
    const std::string folder = relative.substr(0, cut);
    const std::string exact = relative.substr(cut + 1);
    const std::string name = asciiUpper(exact);
    const std::vector<platform::DirEntry> entries =
        platform::listDirectory(inGame(gameDir, folder))
            .value_or(std::vector<platform::DirEntry>{});
    return std::any_of(entries.begin(), entries.end(), [&](const platform::DirEntry& entry) {
        return asciiUpper(entry.name) == name &&
               (entry.name == exact || std::find(besides.begin(), besides.end(),
                                                 folder + "\\" + entry.name) == besides.end());
    });
}

// A file whose real path is not its own, its folder's resolved first (so that
// a link on the way, bin64 to another folder of the game, is none): a link
// the system does not show as one.
bool linkShownAsAFile(const std::string& path) {
    if (platform::isLink(path)) {
        return false;
    }
    const auto real = platform::realPath(path);
    const auto folder = platform::realPath(parentOf(path));
    if (!real || !folder) {
        return false;
    }
    const std::string own = *folder + platform::kSeparator + path.substr(parentOf(path).size() + 1);
    return !platform::isSameOrBeneath(*real, own) || !platform::isSameOrBeneath(own, *real);
}

// What would keep a file from moving from `from` to `to` (full paths): a
// folder on the way that is no folder, or one this user may not change, or a
// file that is a link in disguise. Asked without changing anything.
std::optional<SwitchObstacle> obstacleOnTheWay(const std::string& gameDir, const std::string& from,
                                               const std::string& to) {
    if (linkShownAsAFile(from)) {
        return SwitchObstacle{SwitchObstacle::Kind::LinkShownAsAFile, from};
    }
    for (std::size_t at = gameDir.size() + 1;;) {
        const std::size_t cut = to.find(platform::kSeparator, at);
        if (cut == std::string::npos) {
            break;
        }
        const std::string folder = to.substr(0, cut);
        at = cut + 1;
        if (!exists(folder)) {
            // The first folder missing is made in the one above it, and the
            // rest beneath that.
            const std::string above = parentOf(folder);
            if (!platform::mayCreateFilesIn(above)) {
                return SwitchObstacle{SwitchObstacle::Kind::NotWritable, above};
            }
            break;
        }
        if (!platform::isDirectory(folder)) {
            return SwitchObstacle{SwitchObstacle::Kind::NotAFolder, folder};
        }
    }
    for (const std::string& end : {parentOf(from), parentOf(to)}) {
        if (platform::isDirectory(end) && !platform::mayCreateFilesIn(end)) {
            return SwitchObstacle{SwitchObstacle::Kind::NotWritable, end};
        }
    }
    return std::nullopt;
}

// Each entry file in place and where it is to wait: the loader's own spelling
// first, each in the first copy folder that holds nothing of its name.
std::vector<std::pair<std::string, std::string>> planSwitchingOff(const std::string& gameDir) {
    std::vector<std::string> inPlace = entryFilesInPlace(gameDir);
    std::stable_partition(inPlace.begin(), inPlace.end(), spelledAsTheEntry);
    std::vector<std::pair<std::string, std::string>> moves;
    std::vector<std::string> claimed;
    for (const std::string& entry : inPlace) {
        for (int copy = 1;; ++copy) {
            const std::string waiting = copyFolder(copy) + entry;
            const std::string upper = asciiUpper(waiting);
            const bool claimedAlready = std::any_of(
                claimed.begin(), claimed.end(),
                [&upper](const std::string& other) { return asciiUpper(other) == upper; });
            if (!claimedAlready && !taken(gameDir, switchedOffPath(waiting))) {
                claimed.push_back(waiting);
                moves.emplace_back(entry, waiting);
                break;
            }
        }
    }
    return moves;
}

}  // namespace

SwitchMoveFailed::SwitchMoveFailed(const std::string& failedFile, bool back,
                                   std::optional<SwitchObstacle> inTheWay)
    : std::runtime_error(escapeForDisplay(failedFile) + (back ? "无法移回" : "无法移动")),
      file(failedFile),
      obstacle(std::move(inTheWay)) {}

std::string switchedOffPath(const std::string& waiting) {
    return std::string(kCacheFolder) + "\\" + kSwitchedOffFolderName + waiting;
}

std::vector<std::string> entryFilesInPlace(const std::string& gameDir) {
    return entryFilesBeneath(gameDir, "");
}

std::vector<std::string> switchedOffFiles(const std::string& gameDir) {
    const std::string folder = inGame(gameDir, switchedOffPath(""));
    if (!platform::isDirectory(folder)) {
        return {};
    }
    std::vector<std::string> found = entryFilesBeneath(gameDir, switchedOffPath(""));
    for (const platform::DirEntry& entry :
         platform::listDirectory(folder).value_or(std::vector<platform::DirEntry>{})) {
        if (entry.kind != platform::EntryKind::Directory || copyNumber(entry.name) == 0) {
            continue;
        }
        const std::string copy = "\\" + entry.name;
        for (const std::string& file : entryFilesBeneath(gameDir, switchedOffPath(copy))) {
            found.push_back(copy + file);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

SwitchOutcome switchAddonsOff(const RunContext& run) {
    const std::string& gameDir = run.state.gameDir;
    const auto moves = planSwitchingOff(gameDir);
    for (const auto& [entry, waiting] : moves) {
        const std::string from = gamePath(run.state, entry);
        if (auto obstacle =
                obstacleOnTheWay(gameDir, from, gamePath(run.state, switchedOffPath(waiting)))) {
            throw SwitchMoveFailed(from, false, std::move(obstacle));
        }
    }
    SwitchOutcome outcome;
    for (const auto& [entry, waiting] : moves) {
        const std::string from = gamePath(run.state, entry);
        const std::string to = gamePath(run.state, switchedOffPath(waiting));
        createDirectories(run, parentOf(to));
        if (!renameFile(run, from, to)) {
            throw SwitchMoveFailed(from, false, obstacleOnTheWay(gameDir, from, to));
        }
        outcome.moved.push_back(entry);
    }
    // The switch is done when the game can load none of them.
    const std::vector<std::string> left = entryFilesInPlace(gameDir);
    if (!left.empty()) {
        throw SwitchMoveFailed(gamePath(run.state, left.front()), false, std::nullopt);
    }
    return outcome;
}

SwitchOutcome switchAddonsOn(const RunContext& run) {
    const std::string& gameDir = run.state.gameDir;
    std::vector<std::string> waiting = switchedOffFiles(gameDir);
    // The last moved aside stood at its place last.
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const std::string& a, const std::string& b) {
                         return copyAndPlace(a).first > copyAndPlace(b).first;
                     });
    for (const std::string& file : waiting) {
        const std::string from = gamePath(run.state, switchedOffPath(file));
        if (auto obstacle =
                obstacleOnTheWay(gameDir, from, gamePath(run.state, copyAndPlace(file).second))) {
            throw SwitchMoveFailed(from, true, std::move(obstacle));
        }
    }
    SwitchOutcome outcome;
    for (const std::string& file : waiting) {
        const std::string entry = copyAndPlace(file).second;
        const std::string from = gamePath(run.state, switchedOffPath(file));
        const std::string place = gamePath(run.state, entry);
        std::string to = place;
        if (taken(gameDir, entry, outcome.moved)) {
            to = keptNameToday(place);
            outcome.kept.push_back(to.substr(gameDir.size()));
        } else {
            outcome.moved.push_back(entry);
        }
        createDirectories(run, parentOf(place));
        if (!renameFile(run, from, to)) {
            throw SwitchMoveFailed(from, true, obstacleOnTheWay(gameDir, from, to));
        }
    }
    return outcome;
}

std::vector<std::string> dropSwitchedOffFiles(const RunContext& run) {
    std::vector<std::string> dropped;
    for (const std::string& entry : switchedOffFiles(run.state.gameDir)) {
        const std::string waiting = gamePath(run.state, switchedOffPath(entry));
        if (!deleteFile(run, waiting)) {
            throw std::runtime_error(escapeForDisplay(waiting) + "无法移动");
        }
        dropped.push_back(switchedOffPath(entry));
    }
    return dropped;
}

}  // namespace tervalis
