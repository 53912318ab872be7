/*
 * Sets up links, pipes, over-deep folders and child processes for tests with POSIX calls. The deep
 * folder is built and removed through folder descriptors, each step relative to an open folder,
 * because its full path is too long to pass to a call. Programs run in two ways: one is kept going
 * under a chosen name until its object goes, the other runs through the shell for its exit code.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/posix/child_run.h"
#include "support/system.h"

namespace tervalis::test {

bool makeFolderLink(const std::string& target, const std::string& link) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool makeFileLink(const std::string& target, const std::string& link) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool makePipe(const std::string& path) {
    return ::mkfifo(path.c_str(), 0666) == 0;
}

bool makeDeviceLink(const std::string& link) {
    return ::symlink("/dev/zero", link.c_str()) == 0;
}

// No write bit may be set for owner, group or others: 0444 is read-only, 0644 is not. A path that
// stat cannot read counts as not read-only.
bool isReadOnly(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

Times fileTimes(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {static_cast<std::int64_t>(info.st_mtime), static_cast<std::int64_t>(info.st_atime)};
}

bool copyWriteTime(const std::string& from, const std::string& to) {
    struct stat info {};
    if (::stat(from.c_str(), &info) != 0) {
        return false;
    }
    // The first slot is the access time, which UTIME_OMIT leaves as it is; st_mtim carries the
    // nanoseconds that st_mtime drops.
    const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    return ::utimensat(AT_FDCWD, to.c_str(), times, 0) == 0;
}

namespace {

// Twelve names of 200 characters and eleven slashes make a link text of 2411 characters, below
// Linux's path limit of 4096; two such hops pass it.
constexpr int kLevelsPerLink = 12;
const std::string kLongName(200, 'd');

// Removes a folder's contents by descriptors, so depth is no limit.
void removeContents(int folder) {
    // closedir closes the descriptor it works on, so it gets a duplicate; `folder` stays open for
    // the calls below and for the caller.
    DIR* dir = ::fdopendir(::dup(folder));
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // Removes files and links, a link itself and not what it leads to; it fails on a folder,
        // which is emptied first and removed last.
        if (::unlinkat(folder, name.c_str(), 0) == 0) {
            continue;
        }
        const int child = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (child >= 0) {
            removeContents(child);
            ::close(child);
        }
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
    ::closedir(dir);
}

// kLevelsPerLink nested folders beneath `parent`; the deepest one, or -1.
int makeLevels(int parent) {
    // The duplicate lets the loop close each level without closing the caller's `parent`. A level
    // that cannot be opened makes `current` -1 and ends the loop; otherwise the caller must close
    // the result.
    int current = ::dup(parent);
    for (int level = 0; level < kLevelsPerLink && current >= 0; ++level) {
        ::mkdirat(current, kLongName.c_str(), 0777);
        const int next = ::openat(current, kLongName.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(current);
        current = next;
    }
    return current;
}

std::string levelsPath() {
    std::string path;
    for (int level = 0; level < kLevelsPerLink; ++level) {
        path += (level == 0 ? "" : "/") + kLongName;
    }
    return path;
}

}  // namespace

// Two hops of twelve 200-character levels each: each link is short enough to
// read, the folder they lead to is deeper than a path may be long.
FolderBeyondPathLimit::FolderBeyondPathLimit(const std::string& base) : base_(base) {
    ::mkdir(base.c_str(), 0777);
    const int root = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    if (root < 0) {
        return;
    }
    const int middle = makeLevels(root);
    const int deepest = middle >= 0 ? makeLevels(middle) : -1;
    // Each link's text is relative to the folder holding it: hop1 leads from the base to the
    // middle, hop2 from there to the deepest.
    const bool linked = middle >= 0 && deepest >= 0 &&
                        ::symlinkat(levelsPath().c_str(), root, "hop1") == 0 &&
                        ::symlinkat(levelsPath().c_str(), middle, "hop2") == 0;
    for (int fd : {root, middle, deepest}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (linked) {
        path_ = base + "/hop1/hop2";
    }
}

FolderBeyondPathLimit::~FolderBeyondPathLimit() {
    const int root = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY);
    if (root >= 0) {
        removeContents(root);
        ::close(root);
    }
    ::rmdir(base_.c_str());
}

NamedProcess::NamedProcess(const std::string& folder, const std::string& executableName) {
    const std::string program = folder + "/" + executableName;
    std::filesystem::copy_file("/bin/sleep", program);
    const pid_t child = startChild({{program, "60"}, {}, ""});
    // A failed start must not reach kill, which takes 0 as the caller's own process group and -1
    // as every process it may signal.
    handle_ = child > 0 ? child : 0;
}

NamedProcess::~NamedProcess() {
    if (handle_ != 0) {
        ::kill(static_cast<pid_t>(handle_), SIGKILL);
        ::waitpid(static_cast<pid_t>(handle_), nullptr, 0);
    }
}

std::optional<int> runProgram(const std::string& program, const std::vector<std::string>& words,
                              const std::string& variable, const std::string& value) {
    const auto quoted = [](const std::string& word) {
        std::string out = "'";
        for (const char c : word) {
            // A single quote closes the quoting, adds an escaped quote and opens it again: it's
            // becomes 'it'\''s'.
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return out + "'";
    };
    std::string command = variable + "=" + quoted(value) + " " + quoted(program);
    for (const std::string& word : words) {
        command += " " + quoted(word);
    }
    return runShell(command + " >/dev/null 2>&1").exitCode;
}

}  // namespace tervalis::test
