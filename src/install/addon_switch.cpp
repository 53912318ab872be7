#include "install/addon_switch.h"

#include <algorithm>
#include <stdexcept>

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

std::string inGame(const std::string& gameDir, const std::string& relative) {
    return gameDir + platform::nativePath(relative);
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

// Something stands at the path, or at the same name in another letter case,
// which Windows and Wine take for it.
bool taken(const AppState& state, const std::string& relative) {
    const std::size_t cut = relative.find_last_of('\\');
    const std::string name = asciiUpper(relative.substr(cut + 1));
    const std::vector<platform::DirEntry> entries =
        platform::listDirectory(gamePath(state, relative.substr(0, cut)))
            .value_or(std::vector<platform::DirEntry>{});
    return std::any_of(entries.begin(), entries.end(), [&name](const platform::DirEntry& entry) {
        return asciiUpper(entry.name) == name;
    });
}

std::string parentOf(const std::string& relative) {
    return relative.substr(0, relative.find_last_of('\\'));
}

}  // namespace

std::string switchedOffPath(const std::string& relative) {
    return std::string(kCacheFolder) + "\\" + kSwitchedOffFolderName + relative;
}

std::vector<std::string> entryFilesInPlace(const std::string& gameDir) {
    return entryFilesBeneath(gameDir, "");
}

std::vector<std::string> switchedOffFiles(const std::string& gameDir) {
    if (!platform::isDirectory(inGame(gameDir, switchedOffPath("")))) {
        return {};
    }
    return entryFilesBeneath(gameDir, switchedOffPath(""));
}

SwitchOutcome switchAddonsOff(const RunContext& run) {
    SwitchOutcome outcome;
    for (const std::string& entry : entryFilesInPlace(run.state.gameDir)) {
        if (taken(run.state, switchedOffPath(entry))) {
            outcome.kept.push_back(entry);
            continue;
        }
        createDirectories(run, gamePath(run.state, parentOf(switchedOffPath(entry))));
        const std::string from = gamePath(run.state, entry);
        if (!renameFile(run, from, gamePath(run.state, switchedOffPath(entry)))) {
            throw std::runtime_error(escapeForDisplay(from) + "无法移动");
        }
        outcome.moved.push_back(entry);
    }
    return outcome;
}

SwitchOutcome switchAddonsOn(const RunContext& run) {
    SwitchOutcome outcome;
    for (const std::string& entry : switchedOffFiles(run.state.gameDir)) {
        const std::string from = gamePath(run.state, switchedOffPath(entry));
        const std::string place = gamePath(run.state, entry);
        std::string to = place;
        if (taken(run.state, entry)) {
            to = keptNameToday(place);
            outcome.kept.push_back(to.substr(run.state.gameDir.size()));
        } else {
            outcome.moved.push_back(entry);
        }
        createDirectories(run, gamePath(run.state, parentOf(entry)));
        if (!renameFile(run, from, to)) {
            throw std::runtime_error(escapeForDisplay(from) + "无法移回");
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
