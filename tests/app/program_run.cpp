#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "support/files.h"
#include "support/posix/exec_arguments.h"

namespace tervalis::test {

ProgramRun::ProgramRun(const std::vector<std::string>& command, const std::string& folder,
                       const std::vector<std::string>& environment) {
    const ExecArguments exec(command, environment);
    const std::string outputPath = capture_ / "\\output";
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (::chdir(folder.c_str()) == 0) {
            ::execve(exec.argv()[0], exec.argv(), exec.envp());
        }
        ::_exit(127);
    }
    ::close(out);
    pid_ = pid;
}

ProgramRun::~ProgramRun() {
    if (pid_ > 0 && !exitCode_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> ProgramRun::waitForExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exitCode_ && pid_ > 0) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            platform::nativePause(20);
        }
    }
    return exitCode_;
}

std::string ProgramRun::output() const {
    return readFile(capture_ / "\\output");
}

}  // namespace tervalis::test
