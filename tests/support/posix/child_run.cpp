#include "support/posix/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "support/posix/exec_arguments.h"
#include "support/posix/process_tree.h"

namespace tervalis::test {

namespace {

enum class Read { More, End, Nothing };

// Appends what `fd` gives within `wait` ms: More (read some, or interrupted),
// End (every writer has closed it) or Nothing (none came in time).
Read readSome(int fd, std::string& out, std::int64_t wait) {
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(wait, 0)));
    if (ready == 0) {
        return Read::Nothing;
    }
    std::array<char, 4096> buffer{};
    const ssize_t got = ready > 0 ? ::read(fd, buffer.data(), buffer.size()) : -1;
    if (got > 0) {
        out.append(buffer.data(), static_cast<std::size_t>(got));
        return Read::More;
    }
    return got < 0 && errno == EINTR ? Read::More : Read::End;
}

}  // namespace

pid_t startChild(const ChildStart& start) {
    const ExecArguments exec(start.command, start.environment);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        if (start.out >= 0) {
            ::dup2(start.out, 1);
        }
        if (start.err >= 0) {
            ::dup2(start.err, 2);
        }
        if (start.folder.empty() || ::chdir(start.folder.c_str()) == 0) {
            ::execvpe(exec.argv()[0], exec.argv(), exec.envp());
        }
        ::_exit(127);
    }
    return child;
}

ChildOutput collectUntilEnd(pid_t child, int fd, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    ChildOutput result;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const Read read = readSome(fd, result.out, left);
        if (read == Read::End) {
            break;
        }
        if (read == Read::Nothing || left <= 0) {
            // Stopped first, so that what it wrote up to now is all there is to take.
            endProcessTree(child);
            while (readSome(fd, result.out, 0) == Read::More) {
            }
            ::close(fd);
            return result;
        }
    }
    ::close(fd);
    int status = 0;
    if (::waitpid(child, &status, 0) == child) {
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return result;
}

ChildOutput runShell(const std::string& command, std::chrono::milliseconds limit) {
    int pipeEnds[2];
    // Not inherited by the other programs the test starts meanwhile, which
    // would hold the pipe open past this child's end.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t child = startChild({{"/bin/sh", "-c", command}, {}, "", pipeEnds[1]});
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return {};
    }
    return collectUntilEnd(child, pipeEnds[0], limit);
}

ChildOutput runOnTerminal(const std::vector<std::string>& command,
                          const std::vector<std::string>& environment,
                          std::chrono::milliseconds limit) {
    const ExecArguments exec(command, environment);
    // Raw: the terminal passes bytes through as they are written.
    struct termios raw {};
    cfmakeraw(&raw);
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, &raw, nullptr);
    if (child == 0) {
        ::execve(exec.argv()[0], exec.argv(), exec.envp());
        ::_exit(127);
    }
    if (child < 0) {
        return {};
    }
    return collectUntilEnd(child, master, limit);
}

}  // namespace tervalis::test
