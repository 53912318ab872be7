/*
 * Walks /proc to find a child's descendants, stops them until a pass finds no new one, then kills
 * and reaps. The child must lead its own process group, since its pid is also used as the group's
 * number.
 */
#include "support/posix/process_tree.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tervalis::test {

namespace {

// Each running process's parent, from /proc/PID/stat: "PID (NAME) STATE PPID ...",
// where the name may hold spaces and parentheses of its own.
std::multimap<pid_t, pid_t> childrenByParent() {
    std::multimap<pid_t, pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The last ')' ends the name whatever it holds. In "12 (a) b) S 7" the parent's number
        // starts four characters after it, past ") S ".
        const std::size_t nameEnd = line.rfind(')');
        if (nameEnd == std::string::npos || nameEnd + 4 >= line.size()) {
            continue;
        }
        const pid_t parent = static_cast<pid_t>(std::atol(line.c_str() + nameEnd + 4));
        children.emplace(parent, static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

// Takes one snapshot of the process table and follows it from `root`, which is not itself in the
// result. Processes started after the snapshot need another call.
std::vector<pid_t> descendants(pid_t root) {
    const std::multimap<pid_t, pid_t> children = childrenByParent();
    std::vector<pid_t> found;
    std::vector<pid_t> pending = {root};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            found.push_back(it->second);
            pending.push_back(it->second);
        }
    }
    return found;
}

}  // namespace

void endProcessTree(pid_t child) {
    ::kill(child, SIGSTOP);
    std::set<pid_t> stopped;
    for (bool more = true; more;) {
        more = false;
        for (const pid_t pid : descendants(child)) {
            // Only a pid not seen before asks for another pass, so the loop ends once a whole pass
            // adds nothing.
            if (stopped.insert(pid).second) {
                ::kill(pid, SIGSTOP);
                more = true;
            }
        }
    }
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);
    // The group signal misses descendants in other groups; these are reached by pid.
    for (const pid_t pid : stopped) {
        ::kill(pid, SIGKILL);
    }
    ::waitpid(child, nullptr, 0);
}

}  // namespace tervalis::test
