#include <iostream>
#include <sstream>

#include "cli/arguments.h"
#include "cli/cli_output.h"
#include "cli/commands.h"
#include "install/cleanup.h"
#include "platform/platform.h"
#include "shell/actions.h"
#include "shell/selection_rules.h"
#include "shell/startup_checks.h"

namespace tervalis::cli {

namespace {

// The game folder and the start-up refusals shared by install and uninstall.
std::optional<int> openGameFolder(AppState& state, const Arguments& arguments) {
    const auto folder = gameFolder(arguments, platform::moduleDirectory());
    if (!folder) {
        return failure("the game folder cannot be determined");
    }
    return runStartupChecks(state, *folder);
}

bool parseChoice(const std::optional<std::string>& text, int last, std::int32_t& out) {
    if (!text) {
        return true;
    }
    if (text->size() != 1 || (*text)[0] < '0' || (*text)[0] > '0' + last) {
        return false;
    }
    out = (*text)[0] - '0';
    return true;
}

// "--select 0,6,7" replaces the ticks of the check-box rows (ids 0 to 11).
bool applySelection(AppState& state, const std::string& list) {
    std::vector<bool> ticked(kSweetFx + 1, false);
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos ||
            item.size() > 2 || std::stoul(item) > kSweetFx) {
            return false;
        }
        ticked[std::stoul(item)] = true;
    }
    for (std::size_t position = 0; position <= kSweetFx; ++position) {
        state.plugins[position].selected = ticked[position];
    }
    return true;
}

void followUntil(LogPrinter& printer, const std::atomic<bool>& flag) {
    while (flag) {
        printer.printNew();
        platform::nativePause(50);
    }
    printer.printNew();
}

}  // namespace

int runInstall(const std::vector<std::string>& args) {
    std::string error;
    const auto arguments = parseArguments(args, {"--game", "--dx", "--select", "--profile"},
                                          {"--troubleshoot", "--yes", "--no", "--early"}, error);
    if (!arguments) {
        return usageError("install: " + error);
    }
    if (arguments->has("--yes") && arguments->has("--no")) {
        return usageError("install: --yes and --no exclude each other");
    }
    // Answers the d912pxy question; success is the closing "安装完成!" box.
    static std::atomic<bool> installed{false};
    useTerminalDialogs(arguments->has("--yes"), [](const std::string& caption) {
        if (caption == "安装完成!") {
            installed = true;
        }
    });

    static AppState state;
    static SettingsStore store;
    LogPrinter printer(state);
    if (const auto refused = openGameFolder(state, *arguments)) {
        printer.printNew();
        return *refused;
    }
    loadSettings(state, store);
    std::int32_t dxMode = state.dxMode;
    std::int32_t profile = state.d912pxyProfile;
    if (!parseChoice(arguments->value("--dx"), 1, dxMode) ||
        !parseChoice(arguments->value("--profile"), 2, profile)) {
        return usageError("install: --dx takes 0 or 1, --profile takes 0, 1 or 2");
    }
    state.dxMode = dxMode;
    state.d912pxyProfile = profile;
    if (const auto list = arguments->value("--select"); list && !applySelection(state, *list)) {
        return usageError("install: --select takes catalogue ids 0 to 11, comma-separated");
    }
    applySelectionRules(state);
    const bool troubleshoot = arguments->has("--troubleshoot");
    if (troubleshoot && state.dxMode != 1) {
        return usageError("install: --troubleshoot is for DX11 mode (--dx 1)");
    }
    printer.printNew();

    fetchReleaseRecordNow(state, remoteSourceFromSettings());
    printer.printNew();
    if (state.dateGateActive && !arguments->has("--early")) {
        std::cerr << "请在 " << state.gateMonth + 1 << "月" << state.gateDay
                  << "日 游戏更新后安装\n非美服客户端 提前安装后果自负! (--early installs now)\n";
        return 1;
    }
    if (!startInstall(state, store, troubleshoot)) {
        printer.printNew();
        return kFolderInUse;
    }
    followUntil(printer, state.busy);
    return installed ? 0 : 1;
}

int runUninstall(const std::vector<std::string>& args) {
    std::string error;
    const auto arguments = parseArguments(args, {"--game"}, {}, error);
    if (!arguments) {
        return usageError("uninstall: " + error);
    }
    static AppState state;
    LogPrinter printer(state);
    if (const auto refused = openGameFolder(state, *arguments)) {
        printer.printNew();
        return *refused;
    }
    if (!beginUninstall(state)) {
        printer.printNew();
        return kFolderInUse;
    }
    uninstallPlugins(state);
    printer.printNew();
    return 0;
}

}  // namespace tervalis::cli
