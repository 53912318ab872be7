#include "install/addon_switch.h"

#include <algorithm>
#include <stdexcept>

#include "install/placement.h"
#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/journal_rollback.h"
#include "state/run_journal.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

bool isEntryName(const std::string& name) {
    const std::string lower = lowerCase(name);
    return std::any_of(kEntryDllNames.begin(), kEntryDllNames.end(),
                       [&lower](const char* entry) { return lower == entry; });
}

// The entry files (or links, moved as links) in `base` + each entry folder,
// by their paths beneath `base` in their own letter case, sorted.
std::vector<std::string> entryFilesBeneath(const AppState& state, const std::string& base) {
    std::vector<std::string> found;
    for (const char* folder : kEntryDllFolders) {
        const auto entries = platform::listDirectory(gamePath(state, base + folder));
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
    const std::string name = lowerCase(relative.substr(cut + 1));
    const std::vector<platform::DirEntry> entries =
        platform::listDirectory(gamePath(state, relative.substr(0, cut)))
            .value_or(std::vector<platform::DirEntry>{});
    return std::any_of(entries.begin(), entries.end(), [&name](const platform::DirEntry& entry) {
        return lowerCase(entry.name) == name;
    });
}

bool move(const RunContext& run, const std::string& from, const std::string& to) {
    if (run.journal != nullptr) {
        return run.journal->rename(from, to);
    }
    return platform::renameNoReplace(from, to);
}

std::string parentOf(const std::string& relative) {
    return relative.substr(0, relative.find_last_of('\\'));
}

}  // namespace

std::string switchedOffPath(const std::string& relative) {
    return std::string(kCacheFolder) + "\\" + kSwitchedOffFolderName + relative;
}

std::vector<std::string> entryFilesInPlace(const std::string& gameDir) {
    AppState folder;
    folder.gameDir = gameDir;
    return entryFilesBeneath(folder, "");
}

std::vector<std::string> switchedOffFiles(const std::string& gameDir) {
    AppState folder;
    folder.gameDir = gameDir;
    if (!platform::isDirectory(gamePath(folder, switchedOffPath("")))) {
        return {};
    }
    return entryFilesBeneath(folder, switchedOffPath(""));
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
        if (!move(run, from, gamePath(run.state, switchedOffPath(entry)))) {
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
        if (!move(run, from, to)) {
            throw std::runtime_error(escapeForDisplay(from) + "无法移回");
        }
    }
    return outcome;
}

}  // namespace tervalis
