/*
 * Turns the changing application state into console output by polling: an update prints the log
 * lines that are new, then redraws one progress line for the download under way. That line stays
 * on screen without a newline, and lineWidth_ remembers how many columns it fills so that later
 * output can blank it first. The closing calls run one last update and wipe the line, so the
 * summary starts on an empty one.
 */
#include "cli/install_progress.h"

#include <cstdio>
#include <iostream>

#include "shell/download_pace.h"

namespace tervalis::cli {

namespace {

using Clock = std::chrono::steady_clock;

std::string fixed(double value, int decimals) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Rows are searched in list order, so with several downloads running the first one is shown until
// it is done, then the next.
const PluginEntry* downloadUnderWay(const AppState& state) {
    for (const PluginEntry& row : state.plugins) {
        if (row.selected && row.downloading && !row.downloadDone) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

std::size_t terminalWidth(const std::string& text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length of a UTF-8 character. "a中" is one byte plus three,
        // and counts 1 + 2 = 3 columns.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        // Three- and four-byte characters here are Chinese and full-width forms.
        width += length >= 3 ? 2 : 1;
        i += length;
    }
    return width;
}

InstallProgress::InstallProgress(const AppState& state, bool quiet, bool terminal)
    : state_(state), log_(state), quiet_(quiet), terminal_(terminal) {}

void InstallProgress::update() {
    const std::string lines = log_.takeNew();
    if (!lines.empty() && !quiet_) {
        // The progress line has to go first, or the log text would start right behind it on the
        // same row.
        clearLine();
        std::cout << lines;
    }
    if (!terminal_ || quiet_) {
        std::cout << std::flush;
        return;
    }
    const PluginEntry* row = downloadUnderWay(state_);
    // A new row restarts the clock, so the speed below is the average since this download was
    // first seen, not since the run began.
    if (row != row_) {
        row_ = row;
        rowSince_ = Clock::now();
    }
    if (row == nullptr) {
        clearLine();
        return;
    }
    const double size = releaseRow(state_, *state_.release(), *row).expectedSize;
    const double received = row->progress * size;
    const double seconds = std::chrono::duration<double>(Clock::now() - rowSince_).count();
    std::string line = row->displayName + "  " + fixed(row->progress * 100.0, 0) + "%  " +
                       humanBytes(received) + " / " + humanBytes(size);
    // On the call that first sees a row the elapsed time can be zero, which must not become a
    // divisor.
    if (seconds > 0.0) {
        line += "  " + humanBytes(received / seconds) + "/s";
    }
    drawLine(line);
}

void InstallProgress::end() {
    update();
    clearLine();
}

void InstallProgress::finish(int items, int errors) {
    end();
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    std::cout << (errors == 0 ? "Done: " : "Failed: ") << items
              << (items == 1 ? " item, " : " items, ") << errors
              << (errors == 1 ? " error, " : " errors, ") << fixed(seconds, 1) << " s" << std::endl;
}

// A terminal line is rewritten in place: back to its start, the new text, and
// blanks over whatever of the old text is longer.
void InstallProgress::drawLine(const std::string& line) {
    const std::size_t width = terminalWidth(line);
    std::cout << '\r' << line;
    // Going from 40 columns to 34 writes six blanks; without them the tail of the old text would
    // stay visible.
    if (lineWidth_ > width) {
        std::cout << std::string(lineWidth_ - width, ' ');
    }
    std::cout << std::flush;
    lineWidth_ = width;
}

void InstallProgress::clearLine() {
    if (lineWidth_ > 0) {
        std::cout << '\r' << std::string(lineWidth_, ' ') << '\r' << std::flush;
        lineWidth_ = 0;
    }
}

}  // namespace tervalis::cli
