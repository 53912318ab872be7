#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tervalis::test {

// A link to a folder: a symbolic link on Linux, a junction on Windows. False
// when the system cannot make one (Wine has no junctions).
bool makeFolderLink(const std::string& target, const std::string& link);
// A symbolic link to a file; false when the system cannot make one.
bool makeFileLink(const std::string& target, const std::string& link);

// A named pipe (FIFO), which a reader opening it waits on for a writer; false
// where the file system has none (Windows).
bool makePipe(const std::string& path);
// A link to a device that never ends (/dev/zero); false where there is none.
bool makeDeviceLink(const std::string& link);

bool isReadOnly(const std::string& path);

struct Times {
    std::int64_t lastWrite;
    std::int64_t lastAccess;
};
Times fileTimes(const std::string& path);
// Gives `to` the last-write time of `from`, to the system's full precision.
bool copyWriteTime(const std::string& from, const std::string& to);

// A folder whose real path is longer than the system allows for a path, reached
// through a short path of links, so the current folder's name cannot be read
// while it is current. Made as the new folder `base`, removed with everything
// in it when the object goes.
class FolderBeyondPathLimit {
  public:
    explicit FolderBeyondPathLimit(const std::string& base);
    ~FolderBeyondPathLimit();
    FolderBeyondPathLimit(const FolderBeyondPathLimit&) = delete;
    FolderBeyondPathLimit& operator=(const FolderBeyondPathLimit&) = delete;
    // The short path; "" when the system cannot make such a folder.
    const std::string& path() const { return path_; }

  private:
    std::string base_;
    std::string path_;
};

// Runs a program with these words and one more environment variable, its
// output discarded, and gives its exit code; nothing when it could not be
// started or did not end within the tests' program limit (then it is ended).
std::optional<int> runProgram(const std::string& program, const std::vector<std::string>& words,
                              const std::string& variable, const std::string& value);

// A running program under an executable name of the test's choosing; ended
// when the object goes.
class NamedProcess {
  public:
    NamedProcess(const std::string& folder, const std::string& executableName);
    ~NamedProcess();
    NamedProcess(const NamedProcess&) = delete;
    NamedProcess& operator=(const NamedProcess&) = delete;
    bool started() const { return handle_ != 0; }

  private:
    std::intptr_t handle_ = 0;
};

}  // namespace tervalis::test
