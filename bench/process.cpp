#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tervalis::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Everything the child needs is built before the fork: a thread of the runner
// may hold a lock that a forked child would wait on for ever.
struct Prepared {
    std::vector<std::string> words;
    std::vector<std::string> variables;
    std::vector<char*> argv;
    std::vector<char*> envp;

    explicit Prepared(const Command& command) : words(command.words) {
        variables = command.environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            variables.emplace_back(*entry);
        }
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
    }
};

// Starts the program with its standard output into `outputFd`.
pid_t spawn(const Command& command, int outputFd) {
    Prepared prepared(command);
    const std::string folder = command.folder;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outputFd, 1);
        if (folder.empty() || ::chdir(folder.c_str()) == 0) {
            ::execvpe(prepared.argv[0], prepared.argv.data(), prepared.envp.data());
        }
        ::_exit(127);
    }
    if (pid < 0) {
        throw std::runtime_error("cannot start " + command.words.at(0));
    }
    return pid;
}

Finished reap(pid_t pid, Clock::time_point started) {
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Finished finished;
    finished.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    finished.cpuSeconds =
        static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    finished.peakKiB = usage.ru_maxrss;
    return finished;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace

Finished runToEnd(const Command& command) {
    std::FILE* capture = std::tmpfile();
    if (capture == nullptr) {
        throw std::runtime_error("no temporary file for the output of " + command.words.at(0));
    }
    const auto started = Clock::now();
    const pid_t pid = spawn(command, ::fileno(capture));
    Finished finished = reap(pid, started);
    finished.output = readAll(::fileno(capture));
    std::fclose(capture);
    return finished;
}

Background::Background(const Command& command) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for " + command.words.at(0));
    }
    startedAt_ = Clock::now();
    pid_ = spawn(command, ends[1]);
    ::close(ends[1]);
    output_ = ends[0];
}

Background::~Background() {
    stop();
    ::close(output_);
}

std::optional<std::string> Background::firstLine(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::string line;
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
    while (Clock::now() < deadline) {
        char c = 0;
        const ssize_t got = ::read(output_, &c, 1);
        if (got == 1 && c == '\n') {
            return line;
        }
        if (got == 1) {
            line += c;
        } else if (got == 0) {
            return std::nullopt;
        } else {
            ::usleep(1000);
        }
    }
    return std::nullopt;
}

double Background::cpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which may hold blanks: utime and stime are 14 and 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0.0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number >= 14) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A second to end on SIGTERM, then SIGKILL; a dead child stays a zombie until reaped.
Finished Background::stop() {
    if (!finished_) {
        ::kill(pid_, SIGTERM);
        for (int waited = 0; waited < 100; ++waited) {
            siginfo_t info{};
            ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
            if (info.si_pid == pid_) {
                break;
            }
            ::usleep(10000);
        }
        ::kill(pid_, SIGKILL);
        finished_ = reap(pid_, startedAt_);
    }
    return *finished_;
}

std::map<std::string, std::string> reportedValues(const std::string& output) {
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    std::string key;
    std::string value;
    while (lines >> key && std::getline(lines >> std::ws, value)) {
        values[key] = value;
    }
    return values;
}

void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

long peakMemoryKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

}  // namespace tervalis::bench
