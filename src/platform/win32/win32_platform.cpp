/*
 * Carries the program's requests to Windows: paths, files, locks, times, processes, versions,
 * message boxes and console events. Failures come back as false, an empty optional or string, or a
 * null stream. Files opened for reading go through layers: a CreateFileA handle is checked on the
 * handle itself, then turned into a C stream that owns it. Some path queries look at a link itself
 * and others at where it leads, so the choice between them matters. The console handler's thread
 * stores an interruption value, which the rest of the program has to ask for.
 */
#include <windows.h>
// windows.h first: the headers below need its types.
#include <fcntl.h>
#include <io.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/platform.h"

namespace tervalis::platform {

namespace {

// Three characters are left alone so that a drive root keeps its backslash: "C:" without it would
// mean the current folder of that drive. "C:\game\" becomes "C:\game".
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) {
        path.pop_back();
    }
    return path;
}

DWORD attributesOf(const std::string& path) {
    return GetFileAttributesA(withoutTrailingSeparators(path).c_str());
}

std::wstring toWide(const std::string& utf8) {
    // Length -1 makes the call count the terminator too, so "ab" gives a string of size three.
    // That does no harm to the message boxes, which read it through c_str. Text that cannot be
    // converted shows as empty.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed > 0 ? needed : 1), L'\0');
    if (needed > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), needed);
    }
    return wide;
}

// Paths are in the system's ANSI code page, as the narrow file functions take them.
std::wstring ansiToWide(const std::string& ansi) {
    const int needed =
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    // The explicit length leaves the terminator out, so "ab" gives a string of size two.
    // isSameOrBeneath compares sizes and indexes by them, which a counted terminator would upset.
    std::wstring wide(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
    if (needed > 0) {
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                            needed);
    }
    return wide;
}

std::string wideToAnsi(const std::wstring& wide) {
    const int needed = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
    if (needed > 0) {
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(),
                            needed, nullptr, nullptr);
    }
    return ansi;
}

// "\\?\C:\x" is "C:\x", "\\?\UNC\server\share" is "\\server\share".
std::wstring withoutLongPathPrefix(const std::wstring& path) {
    // The longer prefix is tried first because it also begins with the shorter one: the second
    // test alone would turn "\\?\UNC\server\share" into the relative path "UNC\server\share".
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        return L"\\\\" + path.substr(8);
    }
    if (path.rfind(L"\\\\?\\", 0) == 0) {
        return path.substr(4);
    }
    return path;
}

FILETIME toFileTime(std::int64_t unixSeconds) {
    // A FILETIME counts steps of 100 nanoseconds from 1601, so the seconds between 1601 and 1970
    // are added before scaling. Unix time 0 becomes 116444736000000000 ticks. fileStamp does the
    // reverse with the same two constants.
    const auto ticks = static_cast<std::uint64_t>((unixSeconds + 11644473600LL) * 10000000LL);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xffffffffu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

}  // namespace

const char kSeparator = '\\';

std::string nativePath(const std::string& relative) {
    return relative;
}

// The file-status query of the runtime rejects a folder written with a trailing
// backslash; the attribute query answers for both forms.
bool pathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string moduleDirectory() {
    char buffer[MAX_PATH + 1] = {};
    // A null module stands for the running executable. The cut drops the last backslash along with
    // the name: "C:\game\tool.exe" gives "C:\game".
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string path(buffer, length);
    const auto cut = path.find_last_of('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// A drive letter, or a path from the root of the current drive.
bool isAbsolutePath(const std::string& path) {
    return !path.empty() &&
           (path[0] == '\\' || path[0] == '/' || (path.size() > 1 && path[1] == ':'));
}

bool removeFile(const std::string& path) {
    return DeleteFileA(path.c_str()) != 0;
}

bool removeDirectory(const std::string& path) {
    return RemoveDirectoryA(path.c_str()) != 0;
}

// A junction or a folder link is removed like an empty folder; the folder it
// points to is not touched.
bool removeLink(const std::string& path) {
    // With a trailing separator the name would stand for the folder behind the link, not for the
    // link. Nothing below checks that the path is a link: a plain file or an empty folder is
    // removed as well, so a caller has to know what it passes.
    const std::string link = withoutTrailingSeparators(path);
    const DWORD attributes = GetFileAttributesA(link.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return RemoveDirectoryA(link.c_str()) != 0;
    }
    return DeleteFileA(link.c_str()) != 0;
}

bool makeDirectory(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

std::optional<std::uint64_t> freeDiskSpace(const std::string& path) {
    ULARGE_INTEGER available{};
    // The first figure is what this process's user may still use, which a disk quota can make
    // smaller than the free space of the whole disk.
    if (GetDiskFreeSpaceExA(path.c_str(), &available, nullptr, nullptr) == 0) {
        return std::nullopt;
    }
    return available.QuadPart;
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The attribute query does not follow links, so the size of a link would not be that of its
    // target; links and folders therefore have no size here. The two halves join as high * 2^32 +
    // low: high 1 and low 5 make 4294967301.
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) == 0 ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

namespace {

// What the system knows of the path, folders too: of a link itself, or of
// where it leads.
std::optional<BY_HANDLE_FILE_INFORMATION> informationOf(const std::string& path, bool followLinks) {
    // No access right is asked for, so the query also works on files that others hold open or that
    // this user may not read. Backup semantics are what let a folder be opened.
    HANDLE handle = CreateFileA(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    return known ? std::optional<BY_HANDLE_FILE_INFORMATION>(information) : std::nullopt;
}

}  // namespace

std::optional<FileStamp> fileStamp(const std::string& path) {
    const auto information = informationOf(path, true);
    if (!information || (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(information->ftLastWriteTime.dwHighDateTime) << 32 |
        information->ftLastWriteTime.dwLowDateTime;
    // The division drops the part of a second: 116444736005000000 ticks, half a second into 1970,
    // gives 0. Two writes within one second can therefore leave equal times; fileIdentity keeps
    // the full ticks.
    return FileStamp{
        static_cast<std::uint64_t>(information->nFileSizeHigh) << 32 | information->nFileSizeLow,
        static_cast<std::int64_t>(ticks / 10000000ULL) - 11644473600LL};
}

std::optional<std::uint64_t> nameCount(const std::string& path) {
    // Counts the hard links of the file, 1 for a file with a single name. A symbolic link is not
    // followed, so its own count is returned, not its target's.
    const auto information = informationOf(path, false);
    return information ? std::optional<std::uint64_t>(information->nNumberOfLinks) : std::nullopt;
}

bool copyFileNoOverwrite(const std::string& from, const std::string& to) {
    return CopyFileA(from.c_str(), to.c_str(), TRUE) != 0;
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    // Without flags the call fails when the target exists, and it does not fall back to copying a
    // file to another volume.
    return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
}

bool renameReplace(const std::string& from, const std::string& to) {
    // Write-through makes the call return only once the move has reached the disk. As above, a
    // file is not carried over to another volume, so a temporary file has to be written on the
    // target's own volume.
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool refusesDeletion(const std::string& path) {
    const DWORD attributes = attributesOf(path);
    // The read-only attribute makes Windows refuse to delete a file. A missing path and a folder
    // both answer false, as there is no such refusal to report for them.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool refusesWriting(const std::string& path) {
    // The same attribute blocks both, so one test serves.
    return refusesDeletion(path);
}

// A folder's read-only attribute means nothing here: its access list decides,
// asked for this process's user. What cannot be asked is taken as allowed.
bool mayCreateFilesIn(const std::string& folder) {
    const SECURITY_INFORMATION asked =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    // This call is meant to fail: with no buffer given, it only reports how many bytes the
    // descriptor needs. The second call then fills a buffer of that size.
    GetFileSecurityA(folder.c_str(), asked, nullptr, 0, &needed);
    if (needed == 0) {
        return true;
    }
    std::vector<char> descriptor(needed);
    if (!GetFileSecurityA(folder.c_str(), asked, descriptor.data(), needed, &needed)) {
        return true;
    }
    HANDLE process = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process)) {
        return true;
    }
    HANDLE user = nullptr;
    // AccessCheck takes only an impersonation token, while a process token is a primary one, hence
    // the duplicate. The process token can be closed straight after; the duplicate stays open
    // until the check is done.
    const BOOL duplicated = DuplicateToken(process, SecurityImpersonation, &user);
    CloseHandle(process);
    if (!duplicated) {
        return true;
    }
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    // The right asked about is adding a file to the folder. AccessCheck wants specific rights
    // without generic bits, which the mapping sees to.
    DWORD wanted = FILE_ADD_FILE;
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    const BOOL checked = AccessCheck(descriptor.data(), user, wanted, &mapping, &privileges,
                                     &privilegesSize, &granted, &allowed);
    CloseHandle(user);
    return !checked || allowed;
}

bool sameFileSystem(const std::string& first, const std::string& second) {
    // Links are followed, so the volumes compared are those where the paths really lead. Both
    // paths must exist: if either cannot be opened the answer is false, the same as for two
    // different volumes.
    const auto one = informationOf(first, true);
    const auto two = informationOf(second, true);
    return one && two && one->dwVolumeSerialNumber == two->dwVolumeSerialNumber;
}

bool flushToDisk(std::FILE* stream) {
    // The order matters: fflush hands the C library's buffer to the system, and _commit then makes
    // the system write its own buffers to the disk. Committing first would leave out what the
    // stream still holds.
    return std::fflush(stream) == 0 && _commit(_fileno(stream)) == 0;
}

std::optional<std::vector<DirEntry>> listDirectory(const std::string& path) {
    // An empty path has no last character to look at below, and adding a backslash would list the
    // root of the current drive.
    if (path.empty()) {
        return std::nullopt;
    }
    std::string pattern = path;
    if (pattern.back() != '\\' && pattern.back() != '/') {
        pattern += '\\';
    }
    pattern += "*.*";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::vector<DirEntry> entries;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") {
            // In a do-while loop this jumps to the condition, so the search still moves on to the
            // next entry.
            continue;
        }
        EntryKind kind = EntryKind::File;
        // Tested before the directory bit because a junction or folder link carries both. The
        // other order would report it as a plain folder, and a walk down the tree would leave
        // through it.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            kind = EntryKind::Link;
        } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            kind = EntryKind::Directory;
        }
        entries.push_back({name, kind});
    } while (FindNextFileA(find, &data) != 0);
    FindClose(find);
    return entries;
}

bool isLink(const std::string& path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool isDirectory(const std::string& path) {
    const DWORD attributes = attributesOf(path);
    // A junction or folder link has this bit too, so both isLink and isDirectory hold for it.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

std::optional<std::string> finalPathOf(HANDLE file) {
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // A buffer too small makes the call return the size needed, terminator included; on success it
    // returns the length without it. A path of 300 characters first gives 301, then fits the new
    // buffer of 302 and gives 300. The check after this one covers a path that grew between the
    // two calls, and plain failure, which is 0.
    if (length >= buffer.size()) {
        buffer.assign(length + 1, L'\0');
        length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    if (length == 0 || length >= buffer.size()) {
        return std::nullopt;
    }
    buffer.resize(length);
    return wideToAnsi(withoutLongPathPrefix(buffer));
}

}  // namespace

// The handle's final path follows junctions and symbolic links alike; backup
// semantics let a folder be opened, and no access right is needed to ask.
std::optional<std::string> realPath(const std::string& path) {
    HANDLE file = CreateFileW(ansiToWide(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    auto real = finalPathOf(file);
    CloseHandle(file);
    return real;
}

// Compares text only, ignoring case, so both paths should be resolved first, as realPath and
// finalPathOf do. With "C:\Game\bin" and "c:\game" the first seven characters match and the eighth
// is a backslash, so the answer is true. An empty folder is refused, since any path starts with
// it.
bool isSameOrBeneath(const std::string& path, const std::string& folder) {
    const std::wstring inner = ansiToWide(path);
    const std::wstring outer = ansiToWide(folder);
    if (outer.empty() || inner.size() < outer.size() ||
        CompareStringOrdinal(inner.data(), static_cast<int>(outer.size()), outer.data(),
                             static_cast<int>(outer.size()), TRUE) != CSTR_EQUAL) {
        return false;
    }
    // "C:\game-other" does not lie beneath "C:\game"; everything lies beneath "C:\".
    return inner.size() == outer.size() || outer.back() == L'\\' || inner[outer.size()] == L'\\';
}

// The value returned is the open handle as a number; the caller must give it to unlockFile once.
// The file is created when missing, and unlocking does not delete it.
std::optional<std::intptr_t> lockFile(const std::string& path, bool& busy) {
    busy = false;
    // The link itself is opened, never its target; a folder cannot be opened
    // without backup semantics.
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info) == 0 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        CloseHandle(file);
        return std::nullopt;
    }
    // A zeroed structure places the lock at offset 0, and one byte is locked. That works on an
    // empty file too, since Windows lets a range beyond the end be locked. Other handles can still
    // open the file; they fail only when they try for the same byte.
    OVERLAPPED start{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start) ==
        0) {
        // The error is read before CloseHandle, which may change it. busy is true only when
        // another handle holds the lock; other failures leave it false.
        busy = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(file);
        return std::nullopt;
    }
    return reinterpret_cast<std::intptr_t>(file);
}

// Closing the handle releases the lock.
void unlockFile(std::intptr_t lock) {
    CloseHandle(reinterpret_cast<HANDLE>(lock));
}

namespace {

// An open handle as a C stream, which then owns it.
std::FILE* streamOf(HANDLE file, int access, const char* mode) {
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), access | _O_BINARY);
    // Until the descriptor exists the handle must be closed by itself. Afterwards the descriptor
    // owns it, and _close closes both. Either way the caller must not close the handle again, even
    // when it gets a null stream.
    if (descriptor == -1) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, mode);
    if (stream == nullptr) {
        _close(descriptor);
    }
    return stream;
}

// A disk file opened for reading, as a stream. A device name (CON, COM1) or a
// pipe opens too, but is no disk file, and reading one may never end.
std::FILE* diskFileStream(HANDLE file) {
    // Callers pass the result of CreateFileA unchecked, so a failed open ends here.
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        return nullptr;
    }
    return streamOf(file, _O_RDONLY, "rb");
}

}  // namespace

// The sharing the runtime's "rb" open grants.
std::FILE* openForReading(const std::string& path) {
    return diskFileStream(CreateFileA(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The path is first judged by name, which tells a missing file from an unreadable one, and then
// the opened handle is judged again, because the name may have changed hands in between. The
// location check also uses the handle, so it speaks of the very file that will be read.
PlainFile openPlainFile(const std::string& path, const std::string& folder) {
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return {nullptr, error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                             ? PlainFileFault::Missing
                             : PlainFileFault::CannotRead};
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return {nullptr, PlainFileFault::NotPlain};
    }
    // The link itself is opened, should one have taken the name since: it is
    // then refused like a device or a pipe.
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {nullptr, PlainFileFault::CannotRead};
    }
    const auto fail = [file](PlainFileFault fault) {
        CloseHandle(file);
        return PlainFile{nullptr, fault};
    };
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return fail(PlainFileFault::NotPlain);
    }
    // Where the file opened really is, whatever junctions on the way lead to.
    const auto real = finalPathOf(file);
    // The folder is resolved in the same way as the file. Otherwise a game folder that is itself
    // reached through a junction would seem not to hold its own files. A folder that cannot be
    // resolved counts as Outside.
    const auto inside = realPath(folder);
    if (!real || !inside || !isSameOrBeneath(*real, *inside)) {
        return fail(PlainFileFault::Outside);
    }
    std::FILE* stream = streamOf(file, _O_RDONLY, "rb");
    // The fault matters only when the stream is null. The fail helper must not be used here, as
    // streamOf has already closed the handle when it fails.
    return {stream, PlainFileFault::CannotRead};
}

std::FILE* openForReplace(const std::string& path, std::uint32_t attributes) {
    if (isLink(path)) {
        removeLink(path);
    }
    // CREATE_ALWAYS refuses a hidden or system file unless the new one carries
    // those bits too (the runtime's "wb" open fails on it for that reason); a
    // read-only file stays refused.
    DWORD flags = attributes & (kHidden | kSystem | kArchive);
    const DWORD existing = GetFileAttributesA(path.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // The bits add up: asked for archive over an existing hidden file, the new file is archive
        // and hidden. The read-only bit is not among those passed on, so it takes a later
        // setFileAttributes.
        flags |= existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    }
    // No sharing while the file is written, as the extraction demands.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              flags != 0 ? flags : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return streamOf(file, _O_WRONLY, "wb");
}

std::optional<FileIdentity> fileIdentity(std::FILE* stream) {
    // The handle still belongs to the stream and must not be closed here. Asking it rather than a
    // path describes the file that is open, even if its name has since gone to another.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0 ||
        GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    identity.lastWrite = basic.LastWriteTime.QuadPart;
    // The change time comes only from the second query. Unlike the last write time, it also moves
    // when attributes or times are set, so it can show a change that a restored write time would
    // hide.
    identity.lastChange = basic.ChangeTime.QuadPart;
    identity.volume = info.dwVolumeSerialNumber;
    identity.fileId = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return identity;
}

std::FILE* openHeldForReading(const std::string& path) {
    // Shared for reading only: a writer, a rename over it or a deletion is refused.
    return diskFileStream(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool seekTo(std::FILE* stream, std::uint64_t offset) {
    // The 64-bit call is needed because long has 32 bits on Windows, and plain fseek could not
    // reach an offset such as 3 GiB.
    return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
}

bool isTerminal(std::FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

std::string currentDirectory() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    // When the buffer is too small the call returns the size needed, which is above MAX_PATH, and
    // the buffer holds no usable path. That case and failure, which is 0, both give an empty
    // string.
    return std::string(buffer, length <= MAX_PATH ? length : 0);
}

bool setCurrentDirectory(const std::string& path) {
    return SetCurrentDirectoryA(path.c_str()) != 0;
}

bool setFileAttributes(const std::string& path, std::uint32_t attributes) {
    // The bits go to the system unchanged, so the k constants have to equal the FILE_ATTRIBUTE
    // values. With none set, FILE_ATTRIBUTE_NORMAL, which is valid only alone, clears the others.
    DWORD value = attributes & (kReadOnly | kHidden | kSystem | kArchive);
    if (value == 0) {
        value = FILE_ATTRIBUTE_NORMAL;
    }
    return SetFileAttributesA(path.c_str(), value) != 0;
}

bool setFileTimes(const std::string& path, const FileTimes& times) {
    // Only the right to write attributes is asked for, which a read-only file grants too, and
    // backup semantics let folders be opened. Set the times after the contents, since a later
    // write moves the last write time again.
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const FILETIME creation = toFileTime(times.creation);
    const FILETIME access = toFileTime(times.lastAccess);
    const FILETIME write = toFileTime(times.lastWrite);
    const bool ok = SetFileTime(file, &creation, &access, &write) != 0;
    CloseHandle(file);
    return ok;
}

LocalDate today() {
    return localDate(static_cast<std::int64_t>(_time64(nullptr)));
}

LocalDate localDate(std::int64_t unixSeconds) {
    const auto moment = static_cast<__time64_t>(unixSeconds);
    struct tm fields {};
    _localtime64_s(&fields, &moment);
    // The year is counted from 1900, so 124 becomes 2024. The month is passed on as it is, from 0
    // for January to 11 for December.
    return {fields.tm_year + 1900, fields.tm_mon, fields.tm_mday,
            fields.tm_hour,        fields.tm_min, fields.tm_sec};
}

// Captions and texts are taken as UTF-8, unlike paths, so a path with letters beyond ASCII needs
// converting before it is shown. Both handlers block until the box is answered, and anything but
// Yes counts as no.
DialogHandler nativeDialogHandler() {
    DialogHandler handler;
    handler.message = [](const std::string& caption, const std::string& text) {
        MessageBoxW(nullptr, toWide(text).c_str(), toWide(caption).c_str(), MB_OK);
    };
    handler.askYesNo = [](const std::string& caption, const std::string& text) {
        return MessageBoxW(nullptr, toWide(text).c_str(), toWide(caption).c_str(), MB_YESNO) ==
               IDYES;
    };
    return handler;
}

void nativePause(int milliseconds) {
    // The time must not be negative: -1 would turn into the value that makes Sleep wait forever.
    Sleep(static_cast<DWORD>(milliseconds));
}

bool processRunning(const std::vector<std::string>& names) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    PROCESSENTRY32 entry{};
    // Process32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32First(snapshot, &entry); more && !found;
         more = Process32Next(snapshot, &entry)) {
        for (const std::string& name : names) {
            // The entry holds the file name with its extension and no folder, and the comparison
            // is exact, case included.
            found = found || name == entry.szExeFile;
        }
    }
    CloseHandle(snapshot);
    return found;
}

std::string productVersion(const std::string& dllPath) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(dllPath.c_str(), &handle);
    if (size == 0) {
        return {};
    }
    std::vector<char> buffer(size + 1, '\0');
    if (GetFileVersionInfoA(dllPath.c_str(), 0, size, buffer.data()) == 0) {
        return {};
    }
    struct Translation {
        WORD language;
        WORD codePage;
    };
    // The query sets this to point into the buffer, at a list of language and code page pairs. The
    // first pair is the one used, and a list shorter than one pair gives no version.
    Translation* translation = nullptr;
    UINT length = 0;
    if (VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation",
                       reinterpret_cast<void**>(&translation), &length) == 0 ||
        length < sizeof(Translation)) {
        return {};
    }
    char block[64];
    // Version strings are filed under language and code page as eight hexadecimal digits. Language
    // 0x0409 with code page 0x04b0 gives "\StringFileInfo\040904b0\ProductVersion", 39 characters,
    // well within the block.
    std::snprintf(
        block, sizeof block, "\\StringFileInfo\\%08lx\\ProductVersion",
        static_cast<unsigned long>(translation->language) * 65536ul + translation->codePage);
    char* value = nullptr;
    if (VerQueryValueA(buffer.data(), block, reinterpret_cast<void**>(&value), &length) == 0 ||
        length == 0 || value == nullptr) {
        return {};
    }
    // The value lies inside the buffer, so it is copied out before the buffer goes.
    return std::string(value);
}

std::optional<std::string> systemFilePath(const std::string&, const std::string& windowsPath) {
    // A Windows path is already valid here, so the game folder plays no part and the result is
    // never empty.
    return windowsPath;
}

namespace {

// Atomic because the console handler's thread writes it while other threads read it. 0 means that
// nothing has happened; nothing sets it back.
std::atomic<int> g_interruption{0};

// Runs on a thread of its own. A closing console ends the process once this
// returns: it waits, so that the run can put the game folder back first.
BOOL WINAPI onConsoleEvent(DWORD event) {
    g_interruption = event == CTRL_C_EVENT ? 130 : 143;
    // Ctrl+C and Ctrl+Break do not end the process once handled, so they need no wait. For the
    // other events the wait lasts ten seconds at most, and ends sooner if the process exits by
    // itself.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        Sleep(10000);
    }
    // TRUE keeps the default handler, which would end the process at once, from running. After
    // Ctrl+C the program therefore stops only if it looks at interruption and acts on it.
    return TRUE;
}

}  // namespace

// Until this is called, Ctrl+C ends the process without any clean-up, so it belongs before the
// first change to the game folder.
void watchInterrupts() {
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

int interruption() {
    return g_interruption;
}

}  // namespace tervalis::platform
