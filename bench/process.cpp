#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tervalis::bench {

namespace {

// The launcher's words for the command: everything the child needs is built
// before the fork, as a thread of the runner may hold a lock that a forked
// child would wait on for ever.
struct Prepared {
    std::vector<std::string> words;
    std::vector<char*> argv;

    Prepared(const Command& command, int reportFd)
        : words{TERVALIS_BENCH_LAUNCHER, std::to_string(reportFd)} {
        words.insert(words.end(), command.environment.begin(), command.environment.end());
        words.emplace_back("--");
        words.insert(words.end(), command.words.begin(), command.words.end());
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
    }
};

struct Launched {
    pid_t launcher;
    // The read end of the launcher's report.
    int report;
};

// Starts the program under the launcher, its standard output into `outputFd`.
Launched launch(const Command& command, int outputFd) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for the report on " + command.words.at(0));
    }
    Prepared prepared(command, ends[1]);
    const std::string folder = command.folder;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outputFd, 1);
        ::fcntl(ends[1], F_SETFD, 0);
        if (folder.empty() || ::chdir(folder.c_str()) == 0) {
            ::execv(prepared.argv[0], prepared.argv.data());
        }
        ::_exit(127);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        throw std::runtime_error("cannot start " + command.words.at(0));
    }
    return {pid, ends[0]};
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// What the launcher reported once its program ended; `alreadyRead` is what
// was read of the report before.
Finished finish(const Launched& launched, const std::string& alreadyRead) {
    const std::string report = alreadyRead + readAll(launched.report);
    ::close(launched.report);
    int status = 0;
    ::waitpid(launched.launcher, &status, 0);
    const auto values = reportedValues(report);
    if (values.count("exit") == 0) {
        throw std::runtime_error("the launcher reported nothing: " + report);
    }
    Finished finished;
    finished.exitCode = std::stoi(values.at("exit"));
    finished.startedNs = std::stoll(values.at("started_ns"));
    finished.seconds = std::stod(values.at("seconds"));
    finished.cpuSeconds = std::stod(values.at("cpu_seconds"));
    finished.peakKiB = std::stol(values.at("peak_kib"));
    return finished;
}

}  // namespace

Finished runToEnd(const Command& command) {
    std::FILE* capture = std::tmpfile();
    if (capture == nullptr) {
        throw std::runtime_error("no temporary file for the output of " + command.words.at(0));
    }
    Finished finished;
    try {
        finished = finish(launch(command, ::fileno(capture)), {});
    } catch (...) {
        std::fclose(capture);
        throw;
    }
    ::lseek(::fileno(capture), 0, SEEK_SET);
    finished.output = readAll(::fileno(capture));
    std::fclose(capture);
    return finished;
}

Background::Background(const Command& command) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for " + command.words.at(0));
    }
    Launched launched{};
    try {
        launched = launch(command, ends[1]);
    } catch (...) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw;
    }
    ::close(ends[1]);
    output_ = ends[0];
    launcher_ = launched.launcher;
    report_ = launched.report;
    // The launcher names its program as soon as it is forked.
    std::string line;
    char c = 0;
    while (::read(report_, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    const auto values = reportedValues(line);
    if (values.count("pid") == 0) {
        ::close(report_);
        ::close(output_);
        ::waitpid(launcher_, nullptr, 0);
        throw std::runtime_error("cannot start " + command.words.at(0));
    }
    pid_ = std::stoi(values.at("pid"));
}

Background::~Background() {
    try {
        stop();
    } catch (const std::exception&) {
        // A launcher that died without its report leaves nothing more to end.
    }
    ::close(output_);
}

std::optional<std::string> Background::firstLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string line;
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < deadline) {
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

// A second to end on SIGTERM, then SIGKILL. The launcher lives until it has
// reaped its program, so while it lives the program's id is still the program's.
Finished Background::stop() {
    if (!finished_) {
        ::kill(pid_, SIGTERM);
        bool ended = false;
        for (int waited = 0; waited < 100 && !ended; ++waited) {
            siginfo_t info{};
            ::waitid(P_PID, static_cast<id_t>(launcher_), &info, WEXITED | WNOHANG | WNOWAIT);
            ended = info.si_pid == launcher_;
            if (!ended) {
                ::usleep(10000);
            }
        }
        if (!ended) {
            ::kill(pid_, SIGKILL);
        }
        finished_ = finish({launcher_, report_}, {});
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
