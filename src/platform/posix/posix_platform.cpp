/*
 * Linux side of the platform interface, built on plain system calls whose failures come back as
 * false, nullptr, an empty string or nothing. What a call does with a link depends on how it asks:
 * stat follows it, lstat and O_NOFOLLOW look at the name itself. Files that must be regular are
 * checked again on the open descriptor, since the name may have changed hands after an earlier
 * look. The stream openers then clear O_NONBLOCK and hand the descriptor to a FILE. One variable
 * here changes between calls: the exit code the signal handler sets and interruption() reads.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "platform/platform.h"

namespace tervalis::platform {

const char kSeparator = '/';

// Only the separators change, so a leading one stays: "\\addons\\arcdps" becomes "/addons/arcdps",
// ready to be appended to a folder.
std::string nativePath(const std::string& relative) {
    std::string path = relative;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

// Follows links, so a link that leads nowhere counts as missing.
bool pathExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string moduleDirectory() {
    char buffer[PATH_MAX + 1] = {};
    // readlink writes no terminating zero, so the string below is built from the returned length.
    // "/opt/tool/app" gives "/opt/tool".
    const ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0) {
        return {};
    }
    std::string path(buffer, static_cast<std::size_t>(length));
    const auto cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool isAbsolutePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool removeDirectory(const std::string& path) {
    return ::rmdir(path.c_str()) == 0;
}

bool removeLink(const std::string& path) {
    std::string trimmed = path;
    // With a trailing slash the system would resolve the link and see the folder behind it. The
    // size check keeps "/" from shrinking to an empty path.
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    return ::unlink(trimmed.c_str()) == 0;
}

// The mode is narrowed by the process's umask. Fails when the name is taken or the parent folder
// is missing; parents are not made.
bool makeDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

std::optional<std::uint64_t> freeDiskSpace(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // f_bavail leaves out the blocks reserved for root, and is counted in units of f_frsize: 1000
    // blocks of 4096 bytes give 4096000. The cast comes first so that the product is formed in 64
    // bits.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    struct stat info {};
    // lstat describes a link itself, which then fails the regular-file test, so a link never
    // reports its target's size.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<FileStamp> fileStamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return FileStamp{static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec)};
}

// Counts the names of the path itself: for a symbolic link, those of the link, not of its target.
std::optional<std::uint64_t> nameCount(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_nlink);
}

bool copyFileNoOverwrite(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    struct stat info {};
    // Asked of the open descriptor, so the check and the mode used below belong to the very file
    // being read.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    // O_EXCL makes the copy fail on an existing target, link or not.
    const int out =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        ssize_t done = 0;
        // write may take less than it was given: if 40000 of 65536 bytes go out, the next turn
        // offers the remaining 25536 from where it stopped.
        while (done < got) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok) {
            break;
        }
    }
    ::close(in);
    // Some file systems report a failed write only on close, so the copy counts as whole only once
    // this succeeds.
    if (::close(out) != 0) {
        ok = false;
    }
    // O_EXCL made sure this call created the target, so removing the partial copy cannot destroy a
    // file that was there before.
    if (!ok) {
        ::unlink(to.c_str());
    }
    return ok;
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    // The kernel checks and renames in one step, so a target that appears at the last moment is
    // still not replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // NFS and FUSE mounts (ntfs-3g, where many players keep the game) lack the flag.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return false;
    }
    // A hard link refuses an existing target as the flag would.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // Folders, and file systems without hard links: a plain rename, checked first.
    struct stat info {};
    // Only ENOENT proves the name free; a lookup that fails for another reason, such as a folder
    // that may not be searched, also refuses the rename.
    if (::lstat(to.c_str(), &info) == 0 || errno != ENOENT) {
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool renameReplace(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// A file's own mode does not stop its deletion here: its folder's does, and
// that stops a rename too.
bool refusesDeletion(const std::string&) {
    return false;
}

bool refusesWriting(const std::string& path) {
    return ::access(path.c_str(), W_OK) != 0;
}

bool mayCreateFilesIn(const std::string& folder) {
    // Adding a name to a folder takes both write and search permission on it.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool sameFileSystem(const std::string& first, const std::string& second) {
    struct stat one {};
    struct stat two {};
    // Device numbers are compared after following links, so a link to a folder on another disk
    // counts as that disk.
    return ::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &two) == 0 &&
           one.st_dev == two.st_dev;
}

bool flushToDisk(std::FILE* stream) {
    // The order matters: fflush hands the C library's buffer to the kernel, and only then can
    // fsync push those bytes to the disk.
    return std::fflush(stream) == 0 && ::fsync(::fileno(stream)) == 0;
}

// Entries come in the order the system returns them, unsorted. An empty path fails in opendir, so
// it yields nothing rather than the root's entries.
std::optional<std::vector<DirEntry>> listDirectory(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    std::string base = path;
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    std::vector<DirEntry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        EntryKind kind = EntryKind::File;
        // An entry that cannot be looked at, perhaps deleted since it was read, stays in the list
        // as a File. lstat keeps a link to a folder from being reported as a Directory.
        if (::lstat((base + name).c_str(), &info) == 0) {
            if (S_ISLNK(info.st_mode)) {
                kind = EntryKind::Link;
            } else if (S_ISDIR(info.st_mode)) {
                kind = EntryKind::Directory;
            }
        }
        entries.push_back({name, kind});
    }
    ::closedir(dir);
    return entries;
}

bool isLink(const std::string& path) {
    std::string trimmed = path;
    // "link/" would be resolved to the folder it leads to and no longer look like a link, so
    // trailing slashes go first.
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    struct stat info {};
    return ::lstat(trimmed.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> realPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result itself, which is why it is freed once
    // copied.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::nullopt;
    }
    std::string result = resolved;
    std::free(resolved);
    return result;
}

bool isSameOrBeneath(const std::string& path, const std::string& folder) {
    // A plain prefix comparison, so both paths must already be resolved: ".." or a link in either
    // would mislead it. An empty folder is refused because it is a prefix of everything.
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    // "/game-other" does not lie beneath "/game"; everything lies beneath "/".
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

std::optional<std::intptr_t> lockFile(const std::string& path, bool& busy) {
    // Cleared first, so that each early return below reads as "cannot be opened" unless the lock
    // attempt itself sets it.
    busy = false;
    // A pipe or a device of that name is opened without waiting, and refused.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // flock ties the lock to this opening of the file, so a second open in the same process is
    // refused too. LOCK_NB makes it fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Taken from errno before close, which may overwrite it.
        busy = errno == EWOULDBLOCK;
        ::close(fd);
        return std::nullopt;
    }
    // The descriptor is the lock: it must stay open until unlockFile closes it, and O_CLOEXEC
    // keeps a program started by exec from inheriting it. The file itself is left in place.
    return fd;
}

void unlockFile(std::intptr_t lock) {
    ::close(static_cast<int>(lock));
}

namespace {

// Opened without O_NONBLOCK, a pipe would hold the open until the other end
// came, which may be never; a pipe, a device or a socket is refused once open.
std::FILE* openRegular(const std::string& path, int flags, const char* mode) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    // O_NONBLOCK was wanted only for the open; the file's other status flags are read back and
    // kept while it is cleared.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    // From here the stream owns the descriptor and fclose closes it; if no stream could be made,
    // it is closed here.
    std::FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) {
        ::close(fd);
    }
    return stream;
}

}  // namespace

std::FILE* openForReading(const std::string& path) {
    return openRegular(path, O_RDONLY, "rb");
}

PlainFile openPlainFile(const std::string& path, const std::string& folder) {
    // Looked at before it is opened, so that no device is ever opened; opened
    // without following a link and without waiting, in case it was swapped.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // ENOTDIR means that something on the way is not a folder, so nothing can exist by that
        // name.
        return {nullptr, errno == ENOENT || errno == ENOTDIR ? PlainFileFault::Missing
                                                             : PlainFileFault::CannotRead};
    }
    if (!S_ISREG(info.st_mode)) {
        return {nullptr, PlainFileFault::NotPlain};
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // With O_NOFOLLOW, ELOOP is how a link in the last place shows itself, here one put there
        // after the lstat above.
        return {nullptr, errno == ELOOP ? PlainFileFault::NotPlain : PlainFileFault::CannotRead};
    }
    const auto fail = [fd](PlainFileFault fault) {
        ::close(fd);
        return PlainFile{nullptr, fault};
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return fail(PlainFileFault::NotPlain);
    }
    // Where the file opened really is, whatever folders on the way lead to.
    const auto real = realPath("/proc/self/fd/" + std::to_string(fd));
    const auto inside = realPath(folder);
    // Both sides are resolved first, so a folder reached through a link still matches its own
    // files. If either cannot be resolved, the file is treated as outside.
    if (!real || !inside || !isSameOrBeneath(*real, *inside)) {
        return fail(PlainFileFault::Outside);
    }
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        return fail(PlainFileFault::CannotRead);
    }
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        return fail(PlainFileFault::CannotRead);
    }
    // The fault means nothing beside a valid stream; callers must test the stream first.
    return {stream, PlainFileFault::CannotRead};
}

std::FILE* openForReplace(const std::string& path, std::uint32_t) {
    // Opening with O_CREAT and O_TRUNC would follow the link and empty its target, so the link is
    // removed and a new file made in its place.
    if (isLink(path)) {
        removeLink(path);
    }
    return openRegular(path, O_WRONLY | O_CREAT | O_TRUNC, "wb");
}

std::optional<FileIdentity> fileIdentity(std::FILE* stream) {
    struct stat info {};
    if (::fstat(::fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    constexpr std::int64_t kNanoseconds = 1000000000;
    FileIdentity identity;
    identity.size = static_cast<std::uint64_t>(info.st_size);
    // Seconds and nanoseconds are joined into one number: 1700000000 s and 5 ns become
    // 1700000000000000005. Two writes within one second can thus still differ.
    identity.lastWrite =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNanoseconds + info.st_mtim.tv_nsec;
    identity.lastChange =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * kNanoseconds + info.st_ctim.tv_nsec;
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    identity.fileId = static_cast<std::uint64_t>(info.st_ino);
    return identity;
}

// No lock is taken here, so a caller that needs to notice a change must compare fileIdentity
// before and after.
std::FILE* openHeldForReading(const std::string& path) {
    return openForReading(path);
}

bool seekTo(std::FILE* stream, std::uint64_t offset) {
    return ::fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

std::string currentDirectory() {
    char buffer[PATH_MAX + 1] = {};
    return ::getcwd(buffer, sizeof buffer) == nullptr ? std::string() : std::string(buffer);
}

bool setCurrentDirectory(const std::string& path) {
    return ::chdir(path.c_str()) == 0;
}

bool setFileAttributes(const std::string& path, std::uint32_t attributes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    // Only the read-only bit has an effect: 0644 becomes 0444 with it, and 0444 becomes 0644
    // without it, as write permission is given back to the owner alone.
    mode_t mode = info.st_mode & 07777;
    if ((attributes & kReadOnly) != 0) {
        mode &= static_cast<mode_t>(~0222);
    } else {
        mode |= S_IWUSR;
    }
    // Most files already have their mode: an extraction sets thousands.
    return mode == (info.st_mode & 07777) || ::chmod(path.c_str(), mode) == 0;
}

bool setFileTimes(const std::string& path, const FileTimes& times) {
    struct timespec values[2] = {};
    // utimensat expects the access time first, then the write time. The creation time is left
    // unused, and the nanoseconds stay zero.
    values[0].tv_sec = static_cast<time_t>(times.lastAccess);
    values[1].tv_sec = static_cast<time_t>(times.lastWrite);
    return ::utimensat(AT_FDCWD, path.c_str(), values, 0) == 0;
}

LocalDate today() {
    return localDate(static_cast<std::int64_t>(::time(nullptr)));
}

LocalDate localDate(std::int64_t unixSeconds) {
    const auto moment = static_cast<time_t>(unixSeconds);
    struct tm fields {};
    ::localtime_r(&moment, &fields);
    // tm counts years from 1900, so 122 becomes 2022; tm_mon already starts at 0 for January, as
    // LocalDate does.
    return {fields.tm_year + 1900, fields.tm_mon, fields.tm_mday,
            fields.tm_hour,        fields.tm_min, fields.tm_sec};
}

DialogHandler nativeDialogHandler() {
    // messageThen and askYesNoThen stay unset, which by the handler's contract means the plain
    // forms run and the follow-up is called after them.
    DialogHandler handler;
    handler.message = [](const std::string& caption, const std::string& text) {
        std::cerr << caption << ": " << text << '\n';
    };
    // Without a window nobody can answer: No keeps whatever is in place.
    handler.askYesNo = [](const std::string& caption, const std::string& text) {
        std::cerr << caption << ": " << text << '\n';
        return false;
    };
    return handler;
}

void nativePause(int milliseconds) {
    struct timespec wait {};
    wait.tv_sec = milliseconds / 1000;
    // 1500 ms splits into 1 s and 500000000 ns; tv_nsec must stay below one second or nanosleep
    // refuses it.
    wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // When a signal cuts the sleep short, nanosleep stores the time left in the same struct, so
    // the next turn waits only for the rest.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

namespace {

// volatile sig_atomic_t is what a signal handler may write while ordinary code reads it.
volatile std::sig_atomic_t g_interruption = 0;

// Only stores the code; locking, allocating or printing is not allowed in a handler. A later
// signal overwrites an earlier one.
void onInterrupt(int signal) {
    g_interruption = signal == SIGINT ? 130 : 143;
}

}  // namespace

// A closed terminal (SIGHUP) stops the run as SIGTERM does; once it is gone,
// writing to it must fail quietly rather than end the put-back (SIGPIPE).
void watchInterrupts() {
    // The flags stay zero, without SA_RESTART, so a blocked call may return EINTR when a signal
    // comes; this is why the copy and pause loops retry on it.
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

int interruption() {
    return g_interruption;
}

}  // namespace tervalis::platform
