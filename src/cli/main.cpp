// tervalis-cli: the installer's core driven from a terminal.

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/help_texts.h"
#include "platform/desktop.h"
#include "state/build_settings.h"

namespace tervalis::cli {

// Message and usage go to standard error, which keeps standard output free for results. The
// returned code is meant to be passed straight on as the exit code, as run does.
int usageError(const std::string& message) {
    std::cerr << "tervalis-cli: " << message << "\n\n" << usageText();
    return kUsageError;
}

int failure(const std::string& message) {
    std::cerr << "tervalis-cli: " << message << '\n';
    return 1;
}

// Picks the command by its first word and returns the process exit code. Names are compared
// exactly, so "Install" is an unknown command.
int run(const std::vector<std::string>& words) {
    if (words.empty()) {
        return usageError("no command given");
    }
    const std::string& command = words[0];
    // The empty case has returned above, so begin() + 1 is valid; a command given alone gets an
    // empty list.
    const std::vector<std::string> args(words.begin() + 1, words.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << usageText();
        return 0;
    }
    if (command == "--version") {
        std::cout << "tervalis-cli " << build::kVersion << '\n';
        return 0;
    }
    // Asked before the command parses its arguments, so "install --help" prints help whatever else
    // stands beside it. A command without a help text falls through, and an unknown one still ends
    // in the usage error.
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        if (const auto help = commandHelp(command)) {
            std::cout << *help;
            return 0;
        }
    }
    useTerminalDialogs(false);
    if (command == "md5") {
        return runMd5(args);
    }
    if (command == "extract") {
        return runExtract(args);
    }
    if (command == "fetch") {
        return runFetch(args);
    }
    if (command == "install") {
        return runInstall(args);
    }
    if (command == "uninstall") {
        return runUninstall(args);
    }
    if (command == "rollback") {
        return runRollback(args);
    }
    if (command == "disable") {
        return runDisable(args);
    }
    if (command == "enable") {
        return runEnable(args);
    }
    if (command == "doctor") {
        return runDoctor(args);
    }
    if (command == "verify") {
        return runVerify(args);
    }
    return usageError("unknown command '" + command + "'");
}

}  // namespace tervalis::cli

int main(int argc, char** argv) {
    // No input may end the program by an uncaught exception.
    int code = 1;
    try {
        // The program's own name in argv[0] is left out, so the first word is the command.
        code = tervalis::cli::run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        // An exception ends with code 1, the same as an ordinary failure; only the "unexpected
        // error" text tells them apart.
        code = tervalis::cli::failure(std::string("unexpected error: ") + error.what());
    } catch (...) {
        code = tervalis::cli::failure("unexpected error");
    }
    // A job may still be working (a fetch beside a refused install): end
    // without running static destructors under it.
    tervalis::platform::endProcess(code);
}
