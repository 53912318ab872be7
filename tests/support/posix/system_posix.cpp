#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/system.h"

namespace tervalis::test {

bool makeFolderLink(const std::string& target, const std::string& link) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool makeFileLink(const std::string& target, const std::string& link) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool isReadOnly(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

Times fileTimes(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {static_cast<std::int64_t>(info.st_mtime), static_cast<std::int64_t>(info.st_atime)};
}

NamedProcess::NamedProcess(const std::string& folder, const std::string& executableName) {
    const std::string program = folder + "/" + executableName;
    std::filesystem::copy_file("/bin/sleep", program);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program.c_str(), executableName.c_str(), "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    handle_ = child > 0 ? child : 0;
}

NamedProcess::~NamedProcess() {
    if (handle_ != 0) {
        ::kill(static_cast<pid_t>(handle_), SIGKILL);
        ::waitpid(static_cast<pid_t>(handle_), nullptr, 0);
    }
}

}  // namespace tervalis::test
