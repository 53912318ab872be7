// tervalis-cli: the installer's core driven from a terminal.

#include <exception>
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
    "  fetch [--game DIR] [--local]\n"
    "                           read the latest release record (or DIR's saved\n"
    "                           Installcache/data.txt) and print it as JSON\n"
    "  install [--game DIR] [--dx 0|1] [--select IDS] [--profile 0|1|2]\n"
    "          [--troubleshoot] [--yes|--no] [--early]\n"
    "                           download, verify and install the selected add-ons;\n"
    "                           IDS are catalogue ids 0-11, comma-separated;\n"
    "                           --yes reinstalls an unchanged d912pxy; --early\n"
    "                           installs before the package's game-update day\n"
    "  uninstall [--game DIR]   remove every add-on the installer places\n"
    "  --help                   show this text\n"
    "\n"
    "DIR defaults to the current folder for fetch and to the program's own folder\n"
    "for install and uninstall. TERVALIS_SERVICE_URL, TERVALIS_OWNER, TERVALIS_REPO,\n"
    "TERVALIS_ACCESS_TOKEN and TERVALIS_ARCHIVE_URL override the package source.\n";

}  // namespace

int usageError(const std::string& message) {
    std::cerr << "tervalis-cli: " << message << "\n\n" << kUsage;
    return kUsageError;
}

int failure(const std::string& message) {
    std::cerr << "tervalis-cli: " << message << '\n';
    return 1;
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
    if (command == "fetch") {
        return runFetch(args);
    }
    if (command == "install") {
        return runInstall(args);
    }
    if (command == "uninstall") {
        return runUninstall(args);
    }
    return usageError("unknown command '" + command + "'");
}

}  // namespace tervalis::cli

int main(int argc, char** argv) {
    // No input may end the program by an uncaught exception.
    try {
        return tervalis::cli::run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        return tervalis::cli::failure(std::string("unexpected error: ") + error.what());
    } catch (...) {
        return tervalis::cli::failure("unexpected error");
    }
}
