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

std::string absolutePath(const std::string& path) {
    if (!path.empty() &&
        (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'))) {
        return path;
    }
    return platform::currentDirectory() + platform::kSeparator + path;
}

}  // namespace tervalis::cli
