// tervalis-cli: the installer's core driven from a terminal.

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_output.h"
#include "cli/commands.h"

namespace tervalis::cli {

namespace {

const char kUsage[] =
    "Usage: tervalis-cli COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  md5 FILE                 print the MD5 digest of FILE\n"
    "  extract ARCHIVE TARGET   extract a ZIP archive beneath TARGET\n"
    "  --help                   show this text\n";

}  // namespace

int usageError(const std::string& message) {
    std::cerr << "tervalis-cli: " << message << "\n\n" << kUsage;
    return kUsageError;
}

int run(const std::vector<std::string>& words) {
    if (words.empty()) {
        return usageError("no command given");
    }
    const std::string& command = words[0];
    const std::vector<std::string> args(words.begin() + 1, words.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    useTerminalDialogs(false);
    if (command == "md5") {
        return runMd5(args);
    }
    if (command == "extract") {
        return runExtract(args);
    }
    return usageError("unknown command '" + command + "'");
}

}  // namespace tervalis::cli

int main(int argc, char** argv) {
    return tervalis::cli::run(std::vector<std::string>(argv + 1, argv + argc));
}
