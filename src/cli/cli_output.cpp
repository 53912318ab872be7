#include "cli/cli_output.h"

#include <iostream>

#include "platform/platform.h"

namespace tervalis::cli {

void useTerminalDialogs(bool answer, std::function<void(const std::string&)> observe) {
    platform::DialogHandler handler;
    handler.message = [observe](const std::string& caption, const std::string& text) {
        std::cerr << caption << ": " << text << std::endl;
        if (observe) {
            observe(caption);
        }
    };
    handler.askYesNo = [answer](const std::string& caption, const std::string& text) {
        std::cerr << caption << ": " << text << std::endl;
        return answer;
    };
    platform::setDialogHandler(std::move(handler));
}

void LogPrinter::printNew() {
    std::string text = state_.logFrom(printed_);
    printed_ += text.size();
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    std::cout << out << std::flush;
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

}  // namespace tervalis::cli
