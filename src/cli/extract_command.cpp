#include "cli/cli_output.h"
#include "cli/commands.h"
#include "install/file_ops.h"
#include "install/zip_extract.h"
#include "platform/platform.h"

namespace tervalis::cli {

int runExtract(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return usageError("extract takes ARCHIVE and TARGET");
    }
    static AppState state;
    state.gameDir = platform::currentDirectory();
    LogPrinter printer(state);
    printer.printNew();
    const std::string target = absolutePath(args[1]);
    createDirectories(target);
    const bool ok = extractZip(state, absolutePath(args[0]), target);
    printer.printNew();
    return ok ? 0 : 1;
}

}  // namespace tervalis::cli
