/*
 * Turns log text, message boxes and questions into terminal output and settles which game folder a
 * command works on. Dialog texts and log lines pass through forTerminal on their way out;
 * LogPrinter remembers how far it has read the log. openGameFolder adds the start-up checks: its
 * value is an exit code to leave with, and an empty one means go on.
 */
#include "cli/cli_output.h"

#include <iostream>

#include "cli/commands.h"
#include "platform/platform.h"
#include "shell/startup_checks.h"

namespace tervalis::cli {

namespace {

void appendEscaped(std::string& out, unsigned char byte) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0f];
}

}  // namespace

// C0 controls, DEL, and the C1 controls as UTF-8 (C2 80 to C2 9F), which some
// terminals obey as well; "\n" and "\r\n" end lines and stay.
std::string forTerminal(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool lineEnd =
            byte == '\n' || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        // ESC (0x1b) splits into 1 and 11, so it comes out as the four characters "\x1b". A "\r"
        // that no "\n" follows is escaped too: alone it would send the cursor back over the line.
        if ((byte < 0x20 && !lineEnd) || byte == 0x7f) {
            appendEscaped(out, byte);
        } else if (byte == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // Both bytes are used up here; the ++i keeps the second from being read again on its
            // own.
            appendEscaped(out, byte);
            appendEscaped(out, static_cast<unsigned char>(text[++i]));
        } else {
            out += text[i];
        }
    }
    return out;
}

void useTerminalDialogs(bool answer) {
    platform::DialogHandler handler;
    handler.message = [](const std::string& caption, const std::string& text) {
        std::cerr << forTerminal(caption) << ": " << forTerminal(text) << std::endl;
    };
    // The answer is captured by value, since the handler outlives this call.
    handler.askYesNo = [answer](const std::string& caption, const std::string& text) {
        std::cerr << forTerminal(caption) << ": " << forTerminal(text) << std::endl;
        return answer;
    };
    platform::setDialogHandler(std::move(handler));
}

void LogPrinter::printNew() {
    std::cout << takeNew() << std::flush;
}

std::string LogPrinter::takeNew() {
    std::string text = state_.logFrom(printed_);
    // Counted before the "\r" are dropped: printed_ is a position in the state's log, not in the
    // output.
    printed_ += text.size();
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return forTerminal(out);
}

std::optional<std::string> gameFolder(const Arguments& arguments, const std::string& fallback) {
    if (const auto given = arguments.value("--game")) {
        return platform::absolutePath(*given);
    }
    if (fallback.empty()) {
        return std::nullopt;
    }
    return fallback;
}

std::optional<int> openGameFolder(AppState& state, const Arguments& arguments) {
    const auto folder = gameFolder(arguments, platform::moduleDirectory());
    if (!folder) {
        return failure("the game folder cannot be determined");
    }
    return runStartupChecks(state, *folder);
}

}  // namespace tervalis::cli
