#include <iostream>

#include "cli/arguments.h"
#include "cli/cli_output.h"
#include "cli/commands.h"
#include "install/addon_switch.h"
#include "shell/addon_switch.h"
#include "shell/recovery.h"

namespace tervalis::cli {

namespace {

int runSwitch(const std::vector<std::string>& args, bool on) {
    const char* command = on ? "enable" : "disable";
    std::string error;
    const auto arguments = parseArguments(args, {"--game"}, {}, error);
    if (!arguments) {
        return usageError(std::string(command) + ": " + error);
    }
    AppState& state = *new AppState();
    LogPrinter printer(state);
    if (const auto refused = openGameFolder(state, *arguments)) {
        printer.printNew();
        return *refused;
    }
    // A journal that cannot be used stops every run, this one too, whether or
    // not it would have anything to move.
    if (recoverInterruptedRun(state) == Recovery::Refused) {
        printer.printNew();
        return 1;
    }
    // Switched off, a file put at an entry name since is still moved aside.
    const bool off = addonsSwitchedOff(state);
    if (on ? !off : off && entryFilesInPlace(state.gameDir).empty()) {
        printer.printNew();
        std::cout << (on ? "the add-ons are not switched off\n"
                         : "the add-ons are already switched off\n");
        return 0;
    }
    LockRefusal refusal = LockRefusal::InUse;
    const auto job = startAddonSwitch(state, on, &refusal);
    if (!job) {
        printer.printNew();
        return refusal == LockRefusal::InUse ? kFolderInUse : 1;
    }
    const SwitchOutcomeKind outcome = job->wait();
    printer.printNew();
    return outcome == SwitchOutcomeKind::Done || outcome == SwitchOutcomeKind::NothingToMove ? 0
                                                                                             : 1;
}

}  // namespace

int runDisable(const std::vector<std::string>& args) {
    return runSwitch(args, false);
}

int runEnable(const std::vector<std::string>& args) {
    return runSwitch(args, true);
}

}  // namespace tervalis::cli
