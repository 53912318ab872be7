#include <iostream>

#include "cli/cli_output.h"
#include "cli/commands.h"
#include "platform/platform.h"
#include "state/md5.h"

namespace tervalis::cli {

int runMd5(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return usageError("md5 takes exactly one FILE");
    }
    // A folder opens on some systems and only fails at its first read.
    const auto digest = platform::isDirectory(args[0]) ? std::nullopt : md5OfFile(args[0]);
    if (!digest) {
        return failure("md5: " + forTerminal(args[0]) + " cannot be read as a file");
    }
    std::cout << *digest << '\n';
    return 0;
}

}  // namespace tervalis::cli
