#pragma once

// Everything that differs between Windows and Linux. Windows follows the product's
// behaviour to the letter; Linux does the nearest natural thing:
// - paths use '/' and are plain byte strings (no ANSI code page);
// - a file's creation time cannot be set, only access and write times;
// - hidden and system attributes have no equivalent and are ignored;
// - the native message box is a line on standard error (the window program and
//   the command line install handlers of their own).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tervalis::platform {

extern const char kSeparator;

// Converts a relative path written with backslashes ("\\addons\\arcdps") to native form.
std::string nativePath(const std::string& relative);

bool pathExists(const std::string& path);
// Folder of the running executable, without a trailing separator.
std::string moduleDirectory();

// True for a path that names a place without the current folder's help.
bool isAbsolutePath(const std::string& path);
// The path itself when absolute, else beneath the current folder; nothing when
// the path is empty or the current folder cannot be read, so no empty folder
// ever turns into the root of the file system.
std::optional<std::string> absolutePath(const std::string& path);

// Deletes one file (never a folder); a link is removed, its target untouched.
bool removeFile(const std::string& path);
// Removes an empty folder.
bool removeDirectory(const std::string& path);
// Removes a symbolic link or junction itself, never what it points to.
bool removeLink(const std::string& path);
bool makeDirectory(const std::string& path);
// Opens a regular file, or a link that leads to one, for binary reading. A
// folder, a pipe, a device or a socket of that name is refused without waiting
// on it: none of them ever ends like a file.
std::FILE* openForReading(const std::string& path);
// The whole file, read in binary; nothing when it cannot be opened or read (a
// folder or a device, say) or holds more than `maxBytes`. Never throws a read
// error.
std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes);
enum class ReadFailure { CannotRead, TooLarge };
// As above, and says why it read nothing.
std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes,
                                         ReadFailure& failure);

// Why a file at a path a player may have put anything at was not opened or read.
enum class PlainFileFault {
    Missing,     // nothing by that name
    NotPlain,    // a link (to a file or to nowhere), a folder, a pipe, a device or a socket
    Outside,     // a folder on its way leads out of the folder it must lie in
    CannotRead,  // this user may not open it, or reading it failed
    TooLarge,
};
// An open stream, which the caller closes, or why there is none.
struct PlainFile {
    std::FILE* stream = nullptr;
    PlainFileFault fault = PlainFileFault::CannotRead;
};
// Opens for binary reading what the tool keeps at `path` (a record, its
// journal, a package in the cache), which must be a regular file by that very
// name lying in `folder`: a link is not followed, and a pipe or a device is
// never waited on.
PlainFile openPlainFile(const std::string& path, const std::string& folder);
// The whole of such a file, at most `maxBytes`; nothing, and why, otherwise.
std::optional<std::string> readPlainFile(const std::string& path, const std::string& folder,
                                         std::uint64_t maxBytes, PlainFileFault& fault);

// Bytes the caller may still write on the file system that holds the path;
// nothing when it cannot be asked.
std::optional<std::uint64_t> freeDiskSpace(const std::string& path);
// Size in bytes of the file the path names itself (a link is not followed);
// nothing for a missing path, a folder or a link.
std::optional<std::uint64_t> fileSize(const std::string& path);
// Size and last write time, in Unix seconds, of the file the path leads to (a
// link is followed); nothing for a missing path or a folder.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t lastWrite = 0;
};
std::optional<FileStamp> fileStamp(const std::string& path);
// How many names the file has (hard links); nothing when it cannot be asked.
std::optional<std::uint64_t> nameCount(const std::string& path);
// Copies a file; fails when `to` exists.
bool copyFileNoOverwrite(const std::string& from, const std::string& to);
// Renames; fails when `to` exists.
bool renameNoReplace(const std::string& from, const std::string& to);
// Renames, atomically replacing `to` when it exists.
bool renameReplace(const std::string& from, const std::string& to);
// True when the system would refuse to delete the file although its folder
// allows it: Windows's read-only attribute. A rename is no licence to do it.
bool refusesDeletion(const std::string& path);
// True when an existing file may not be written over by this user.
bool refusesWriting(const std::string& path);
// True when this user may make files in the existing folder, as its
// permissions say; asked without writing anything.
bool mayCreateFilesIn(const std::string& folder);
// True when both existing paths lie on one file system (volume), so that a
// rename between them moves and never copies; false when either cannot be asked.
bool sameFileSystem(const std::string& first, const std::string& second);
// Writes what the stream holds through to the disk.
bool flushToDisk(std::FILE* stream);

// What tells an open file from another that took its name: a file of the same
// size written in its place, or over it, even with its write time set back,
// differs in its file ID or its change time. Times are in the system's own
// units, to their full precision.
struct FileIdentity {
    std::uint64_t size = 0;
    std::int64_t lastWrite = 0;
    std::int64_t lastChange = 0;
    std::uint64_t volume = 0;
    std::uint64_t fileId = 0;

    bool operator==(const FileIdentity& other) const {
        return size == other.size && lastWrite == other.lastWrite &&
               lastChange == other.lastChange && volume == other.volume && fileId == other.fileId;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};
// The identity of the regular file the stream has open (Linux: size, write and
// status change times, device and inode; Windows: size, write and change
// times, volume serial number and file index); nothing for anything else.
std::optional<FileIdentity> fileIdentity(std::FILE* stream);
// Opens a file for binary reading. On Windows, while it is open no one else may
// write, rename or delete the file, though others may still read it; Linux has
// no such hold.
std::FILE* openHeldForReading(const std::string& path);
// Moves a stream to a byte offset, past 2 GiB too.
bool seekTo(std::FILE* stream, std::uint64_t offset);

enum class EntryKind { File, Directory, Link };
struct DirEntry {
    std::string name;
    EntryKind kind;
};
// Entries of a folder, without "." and "..". A link to a folder (or a junction) is a Link.
// Nothing for an empty path.
std::optional<std::vector<DirEntry>> listDirectory(const std::string& path);
bool isLink(const std::string& path);
// True for a folder, or a link that leads to one.
bool isDirectory(const std::string& path);
// Where the path really is, with every link and junction on the way resolved;
// nothing when it does not exist or cannot be resolved (a link that leads nowhere).
std::optional<std::string> realPath(const std::string& path);
// True when the real path `path` is the real path `folder` or lies beneath it;
// on Windows without regard to letter case, as its file systems compare names.
bool isSameOrBeneath(const std::string& path, const std::string& folder);

// Takes an exclusive lock on the file (made when missing) that no other holder,
// in this process or another, can take until unlockFile or the end of the
// process. Nothing when another holder has it (`busy` set) or the file cannot
// be opened (`busy` clear): a folder or a link of that name is never opened,
// so the lock can neither be skipped nor made outside the folder, and a pipe
// or a device of that name is refused without waiting on it.
std::optional<std::intptr_t> lockFile(const std::string& path, bool& busy);
void unlockFile(std::intptr_t lock);

// Opens a file for binary writing, replacing an existing file of that name; a
// link of that name is replaced by the file, its target is not written, and a
// pipe, a device or a socket of that name is refused without waiting on it. On
// Windows the file is made with the hidden, system and archive bits of
// `attributes` and no sharing; a hidden or system file of that name is
// replaced, a read-only one is not.
std::FILE* openForReplace(const std::string& path, std::uint32_t attributes = 0);

// True when the stream is a terminal (a console on Windows), not a file or a pipe.
bool isTerminal(std::FILE* stream);

// "" when the current folder cannot be read (deleted, or longer than the system's limit).
std::string currentDirectory();
bool setCurrentDirectory(const std::string& path);

enum FileAttribute : std::uint32_t {
    kReadOnly = 0x01,
    kHidden = 0x02,
    kSystem = 0x04,
    kArchive = 0x20,
};
bool setFileAttributes(const std::string& path, std::uint32_t attributes);
// Times in Unix seconds.
struct FileTimes {
    std::int64_t creation;
    std::int64_t lastAccess;
    std::int64_t lastWrite;
};
bool setFileTimes(const std::string& path, const FileTimes& times);
// Local calendar time (DOS time stamps) to Unix seconds.
std::int64_t localTimeToUnix(int year, int month, int day, int hour, int minute, int second);

struct LocalDate {
    int year;   // full year, e.g. 2022
    int month;  // 0 = January
    int day;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};
// Today's date with the time of day.
LocalDate today();
// A moment in Unix seconds as the local calendar shows it.
LocalDate localDate(std::int64_t unixSeconds);

// True when a running process's executable name equals one of the names, byte
// for byte. Linux also looks at the names Wine gives the game's processes.
bool processRunning(const std::vector<std::string>& names);

// The product-version text of a DLL's or an executable's version resource, or
// "" when it has none.
std::string productVersion(const std::string& dllPath);
// Where a fixed Windows system path ("C:\\Windows\\System32\\x.dll") is for a game in
// `gameDir`: on Windows the path itself; on Linux the same file inside the Wine
// prefix the game runs in (WINEPREFIX when it names a prefix, else Steam's
// prefix for the game beside the library the game is in, else the prefix
// whose drive_c holds the game folder). Nothing when no prefix is found.
std::optional<std::string> systemFilePath(const std::string& gameDir,
                                          const std::string& windowsPath);

// Message boxes. The program picks a handler; tests install a recorder.
struct DialogHandler {
    std::function<void(const std::string& caption, const std::string& text)> message;
    std::function<bool(const std::string& caption, const std::string& text)> askYesNo;
    // A box whose closing starts `after`; when unset, `message` runs, then `after`.
    // A handler that cannot wait on the calling thread (a window's own boxes,
    // asked from the thread that draws them) runs `after` when the box closes.
    std::function<void(const std::string& caption, const std::string& text,
                       std::function<void()> after)>
        messageThen;
    // A question whose answer comes later, to `then`, when the player clicks;
    // when unset, askYesNo runs, then `then`.
    std::function<void(const std::string& caption, const std::string& text,
                       std::function<void(bool yes)> then)>
        askYesNoThen;
};
void setDialogHandler(DialogHandler handler);
DialogHandler nativeDialogHandler();
void showMessageBox(const std::string& caption, const std::string& text);
// Shows a box and runs `after` once the user has closed it.
void showMessageBoxThen(const std::string& caption, const std::string& text,
                        std::function<void()> after);
bool askYesNo(const std::string& caption, const std::string& text);
// Asks, and hands the answer to `then` once the player has given it: the
// drawing thread asks so without waiting for its own next frame.
void askYesNoThen(const std::string& caption, const std::string& text,
                  std::function<void(bool yes)> then);

// Ctrl+C, a termination signal or, on Windows, the console being closed: once
// watched, interruption() gives the exit code the program should end with
// (130 for Ctrl+C, 143 for the others), 0 while none came. The program then
// has a few seconds to put things in order before a closing console ends it.
void watchInterrupts();
int interruption();

// Thrown when the system cannot start a thread (a limit on processes, say);
// the text says which: "无法启动线程:<what>(<the system's reason>)".
class ThreadStartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// Starts `body` on a new thread, or throws ThreadStartError naming `what`.
std::thread startThread(const std::string& what, std::function<void()> body);
// Tests make the system refuse the threads `refuses` names; unset, it refuses none.
void setThreadStartRefusal(std::function<bool(const std::string& what)> refuses);

// Fixed pauses; tests install a recorder that returns at once.
void setPauseFunction(std::function<void(int milliseconds)> pause);
void nativePause(int milliseconds);
void pause(int milliseconds);

}  // namespace tervalis::platform
