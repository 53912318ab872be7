/*
 * Unpacks one archive beneath a target folder through the installer's own extractZip, with both
 * paths made absolute first, the target created when missing, and the log printed before and after
 * the extraction.
 */
#include "cli/cli_output.h"
#include "cli/commands.h"
#include "install/zip_extract.h"
#include "platform/platform.h"
#include "shell/player_dialogs.h"
#include "state/file_basics.h"

namespace tervalis::cli {

int runExtract(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return usageError("extract takes ARCHIVE and TARGET");
    }
    const auto archive = platform::absolutePath(args[0]);
    const auto target = platform::absolutePath(args[1]);
    if (!archive || !target) {
        return failure("extract: the current folder cannot be read");
    }
    AppState& state = *new AppState();
    state.gameDir = platform::currentDirectory();
    LogPrinter printer(state);
    printer.printNew();
    createDirectories(*target);
    const bool ok = extractZip(RunContext(state, nullptr, playerDialogs()), *archive, *target);
    printer.printNew();
    // A refused archive and a failed write both give 1.
    return ok ? 0 : 1;
}

}  // namespace tervalis::cli
