/*
 * Sets up links and child processes for tests, and reads and sets file times and attributes, with
 * Win32 calls. Pipes, device links and over-deep folders are not made: they give false or an empty
 * path, which callers can test for. A named process belongs to its object through the process
 * handle, while runProgram waits for its program and closes its handles before it returns.
 * runProgram also changes this process's environment around the start, so a child started by
 * another thread at that moment would see the variable too.
 */
#include <windows.h>
// windows.h first: winioctl.h needs its types.
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "support/system.h"

namespace tervalis::test {

namespace {

// A FILETIME counts 100-nanosecond ticks from 1601 in two halves. The division drops the fraction
// of a second, and the subtraction moves the start to 1970; a zero FILETIME gives -11644473600,
// not 0.
std::int64_t toUnix(const FILETIME& time) {
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10000000ull) - 11644473600LL;
}

}  // namespace

// A junction is a mount-point reparse point on an empty folder.
bool makeFolderLink(const std::string& target, const std::string& link) {
    if (!CreateDirectoryA(link.c_str(), nullptr)) {
        return false;
    }
    // A folder opens only with the backup flag; the reparse flag opens the folder itself and not
    // what it may lead to.
    HANDLE handle = CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        RemoveDirectoryA(link.c_str());
        return false;
    }
    // The prefix makes this an NT path, which is not resolved against the current folder, so
    // `target` must be absolute.
    const std::string substitute = "\\??\\" + target;
    std::vector<WCHAR> wide(substitute.begin(), substitute.end());
    const auto length = static_cast<WORD>(wide.size() * sizeof(WCHAR));
    // An 8-byte header, four 2-byte offsets and lengths, the target, then two NULs: one ends the
    // target, the other is an empty display name. For the target C:\t the name takes 16 bytes with
    // its prefix and the buffer 36; the header declares 28, and the display name starts at 18.
    std::vector<unsigned char> buffer(8 + 8 + length + 2 * sizeof(WCHAR), 0);
    auto put16 = [&](std::size_t offset, WORD value) { std::memcpy(&buffer[offset], &value, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&buffer[0], &tag, 4);
    put16(4, static_cast<WORD>(buffer.size() - 8));
    put16(8, 0);
    put16(10, length);
    put16(12, static_cast<WORD>(length + sizeof(WCHAR)));
    put16(14, 0);
    std::memcpy(&buffer[16], wide.data(), length);
    DWORD returned = 0;
    const bool ok =
        DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                        static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
    CloseHandle(handle);
    // The handle shares no access, so it has to be closed before the folder can be removed.
    if (!ok) {
        RemoveDirectoryA(link.c_str());
    }
    return ok;
}

bool makeFileLink(const std::string& target, const std::string& link) {
    // The link comes first here and the target second. A link reported as made counts only if it
    // can be seen afterwards.
    return CreateSymbolicLinkA(link.c_str(), target.c_str(), 0) != 0 &&
           GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool makePipe(const std::string&) {
    return false;
}

bool makeDeviceLink(const std::string&) {
    return false;
}

bool isReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

Times fileTimes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return {toUnix(data.ftLastWriteTime), toUnix(data.ftLastAccessTime)};
}

bool copyWriteTime(const std::string& from, const std::string& to) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExA(from.c_str(), GetFileExInfoStandard, &data) == 0) {
        return false;
    }
    // The right to write attributes is enough to set a time, so a read-only file can be given one
    // too.
    HANDLE file = CreateFileA(to.c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool set = SetFileTime(file, nullptr, nullptr, &data.ftLastWriteTime) != 0;
    CloseHandle(file);
    return set;
}

// Windows paths stop at their limit before a link could lead past it.
FolderBeyondPathLimit::FolderBeyondPathLimit(const std::string& base) : base_(base) {}
// The constructor makes no folder, so there is none to remove.
FolderBeyondPathLimit::~FolderBeyondPathLimit() = default;

NamedProcess::NamedProcess(const std::string& folder, const std::string& executableName) {
    const std::string program = folder + "\\" + executableName;
    const std::string sleeper = platform::moduleDirectory() + "\\tervalis_test_sleeper.exe";
    // TRUE refuses to overwrite an existing file; handle_ then stays 0 and started() is false.
    if (!CopyFileA(sleeper.c_str(), program.c_str(), TRUE)) {
        return;
    }
    std::string commandLine = "\"" + program + "\" 60";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        handle_ = reinterpret_cast<std::intptr_t>(process.hProcess);
    }
}

std::optional<int> runProgram(const std::string& program, const std::vector<std::string>& words,
                              const std::string& variable, const std::string& value) {
    std::string commandLine = "\"" + program + "\"";
    for (const std::string& word : words) {
        commandLine += " \"" + word + "\"";
    }
    // The child gets the handle only if it is inheritable, as set here, and CreateProcessA is told
    // to pass handles on.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    PROCESS_INFORMATION process{};
    // The child takes the environment as it is when it starts.
    SetEnvironmentVariableA(variable.c_str(), value.c_str());
    const bool started =
        CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process) != 0;
    // Removed whether or not the start worked, so later children do not get it; a value it had
    // before is not put back.
    SetEnvironmentVariableA(variable.c_str(), nullptr);
    CloseHandle(nul);
    if (!started) {
        return std::nullopt;
    }
    CloseHandle(process.hThread);
    std::optional<int> code;
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        // An exit code above the int range turns negative: 0xC0000005 gives -1073741819.
        code = static_cast<int>(exitCode);
    } else {
        // `code` stays empty on this path, so the exit code 1 given here is not reported.
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 10000);
    }
    CloseHandle(process.hProcess);
    return code;
}

NamedProcess::~NamedProcess() {
    if (handle_ != 0) {
        HANDLE process = reinterpret_cast<HANDLE>(handle_);
        TerminateProcess(process, 0);
        // TerminateProcess returns before the process is gone, and Windows does not delete the
        // file of a running program; the wait lets the test remove its folder afterwards.
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
    }
}

}  // namespace tervalis::test
