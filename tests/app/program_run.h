#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tervalis::test {

// A program started as a player starts it, from a folder of the test's choice
// and with added environment variables ("NAME=value"); its output goes to a
// file. Killed if it still runs when the object goes.
class ProgramRun {
  public:
    ProgramRun(const std::vector<std::string>& command, const std::string& folder,
               const std::vector<std::string>& environment);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return pid_ > 0; }
    // The exit code once the program has ended (a signal gives 128 + its
    // number), or nothing when it still runs after `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    // What it wrote on standard output and standard error.
    std::string output() const;

  private:
    TempDir capture_;
    int pid_ = -1;
    std::optional<int> exitCode_;
};

}  // namespace tervalis::test
