#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/cli_output.h"
#include "state/app_state.h"

namespace tervalis::cli {

// What an install run shows on standard output: the log's lines as they come
// (none when quiet), on a terminal one line rewritten in place with the
// download under way, and at the end one summary line. Through a pipe or into
// a file only whole lines are written.
class InstallProgress {
  public:
    InstallProgress(const AppState& state, bool quiet, bool terminal);
    // Shows what changed since the last call; called every few milliseconds.
    void update();
    // The last lines, then "Done: 5 items, 0 errors, 6.9 s" or "Failed: …".
    void finish(int items, int errors);
    // The last lines alone: a run that was stopped has no summary.
    void end();

  private:
    void clearLine();
    void drawLine(const std::string& line);

    const AppState& state_;
    LogPrinter log_;
    const bool quiet_;
    const bool terminal_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    // The row whose download the line shows, and when it was first seen.
    const PluginEntry* row_ = nullptr;
    std::chrono::steady_clock::time_point rowSince_;
    std::size_t lineWidth_ = 0;
};

// Columns a text takes on a terminal: Chinese characters take two.
std::size_t terminalWidth(const std::string& text);

}  // namespace tervalis::cli
