#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "cli/arguments.h"
#include "state/app_state.h"

namespace tervalis::cli {

// The text with every control character other than a line end written as
// "\xNN", so that names from the network cannot steer the terminal.
std::string forTerminal(const std::string& text);

// Message boxes become "CAPTION: TEXT" on standard error; questions are answered
// with `answer` after being printed the same way.
void useTerminalDialogs(bool answer);

// Prints the log lines written since the last call, one per line, on standard output.
class LogPrinter {
  public:
    explicit LogPrinter(const AppState& state) : state_(state) {}
    void printNew();
    // The lines written since the last call, ready to print.
    std::string takeNew();

  private:
    const AppState& state_;
    std::size_t printed_ = 0;
};

// The game folder: "--game DIR" made absolute, else `fallback`; nothing when
// neither can be determined.
std::optional<std::string> gameFolder(const Arguments& arguments, const std::string& fallback);

// The game folder of a command that changes it (default: the program's folder)
// and the start-up refusals; the exit code when the command must not go on.
std::optional<int> openGameFolder(AppState& state, const Arguments& arguments);

}  // namespace tervalis::cli
