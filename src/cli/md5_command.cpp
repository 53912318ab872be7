#include <iostream>

#include "cli/commands.h"
#include "state/md5.h"

namespace tervalis::cli {

int runMd5(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return usageError("md5 takes exactly one FILE");
    }
    const auto digest = md5OfFile(args[0]);
    if (!digest) {
        return 1;
    }
    std::cout << *digest << '\n';
    return 0;
}

}  // namespace tervalis::cli
