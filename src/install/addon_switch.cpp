#include "install/addon_switch.h"

#include <stdexcept>

#include "install/placement.h"
#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/journal_rollback.h"
#include "state/run_journal.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

// A file or a link (moved as a link, never followed); a folder is no entry file.
bool fileAt(const std::string& path) {
    return platform::isLink(path) || (platform::pathExists(path) && !platform::isDirectory(path));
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

std::vector<std::string> switchedOffFiles(const std::string& gameDir) {
    std::vector<std::string> waiting;
    AppState folder;
    folder.gameDir = gameDir;
    if (!platform::isDirectory(gamePath(folder, switchedOffPath("")))) {
        return waiting;
    }
    for (const char* entry : kEntryDllFiles) {
        if (fileAt(gamePath(folder, switchedOffPath(entry)))) {
            waiting.emplace_back(entry);
        }
    }
    return waiting;
}

SwitchOutcome switchAddonsOff(const RunContext& run) {
    SwitchOutcome outcome;
    for (const char* entry : kEntryDllFiles) {
        const std::string from = gamePath(run.state, entry);
        if (!fileAt(from)) {
            continue;
        }
        const std::string to = gamePath(run.state, switchedOffPath(entry));
        if (fileAt(to)) {
            outcome.kept.emplace_back(entry);
            continue;
        }
        createDirectories(run, gamePath(run.state, parentOf(switchedOffPath(entry))));
        if (!move(run, from, to)) {
            throw std::runtime_error(escapeForDisplay(from) + "无法移动");
        }
        outcome.moved.emplace_back(entry);
    }
    return outcome;
}

SwitchOutcome switchAddonsOn(const RunContext& run) {
    SwitchOutcome outcome;
    for (const std::string& entry : switchedOffFiles(run.state.gameDir)) {
        const std::string from = gamePath(run.state, switchedOffPath(entry));
        const std::string place = gamePath(run.state, entry);
        std::string to = place;
        if (fileAt(place)) {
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
