#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tervalis::bench {

// A program to start: its words, the folder it starts in (empty: the runner's)
// and variables added to the runner's environment ("NAME=value").
struct Command {
    Command(std::vector<std::string> programWords, std::string startFolder = {},
            std::vector<std::string> addedEnvironment = {})
        : words(std::move(programWords)),
          folder(std::move(startFolder)),
          environment(std::move(addedEnvironment)) {}

    std::vector<std::string> words;
    std::string folder;
    std::vector<std::string> environment;
};

// What one run of a program cost, as the system counted it for the program
// alone. Every program is started by the launcher (tervalis-bench-launch), so
// its peak memory is its own and not that of whoever started it.
struct Finished {
    int exitCode = -1;
    // The monotonic clock (std::chrono::steady_clock) just before the program's fork.
    long long startedNs = 0;
    // Wall time from the fork to the reap.
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    long peakKiB = 0;
    std::string output;
};

// Runs the program to its end with its standard output captured; standard
// error passes through.
Finished runToEnd(const Command& command);

// A program left running in the background, ended (SIGTERM, then SIGKILL)
// and reaped when the object goes.
class Background {
  public:
    explicit Background(const Command& command);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // The program's own process, not the launcher's.
    int pid() const { return pid_; }
    // The first line it writes on standard output, within `limit`.
    std::optional<std::string> firstLine(std::chrono::milliseconds limit);
    // Processor time it used so far, from /proc.
    double cpuSeconds() const;
    // Ends it now and tells what it cost over its whole life.
    Finished stop();

  private:
    int launcher_ = -1;
    int pid_ = -1;
    int report_ = -1;
    int output_ = -1;
    std::optional<Finished> finished_;
};

// "key value" lines a child program reports on its standard output.
std::map<std::string, std::string> reportedValues(const std::string& output);

// A child's own view of its memory: the high-water mark is reset, then read.
void resetPeakMemory();
long peakMemoryKiB();

}  // namespace tervalis::bench
