#include <cstdlib>
#include <iostream>
#include <sstream>

#include "cli/arguments.h"
#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/install_progress.h"
#include "install/cleanup.h"
#include "platform/platform.h"
#include "remote/local_record.h"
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

// A single digit from 0 to `last`; no text leaves `out` empty.
bool parseChoice(const std::optional<std::string>& text, int last,
                 std::optional<std::int32_t>& out) {
    if (!text) {
        return true;
    }
    if (text->size() != 1 || (*text)[0] < '0' || (*text)[0] > '0' + last) {
        return false;
    }
    out = (*text)[0] - '0';
    return true;
}

// "--select 0,6,7": the ticks of the check-box rows (ids 0 to 11).
std::optional<std::vector<bool>> parseSelection(const std::string& list) {
    std::vector<bool> ticked(kSweetFx + 1, false);
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos ||
            item.size() > 2 || std::stoul(item) > kSweetFx) {
            return std::nullopt;
        }
        ticked[std::stoul(item)] = true;
    }
    return ticked;
}

// The release record could not be had: nothing can be installed, and nothing
// has been touched yet.
int nothingToInstallFrom(const AppState& state, bool local) {
    std::string log = state.logText();
    log.resize(log.size() - 2);
    const auto lastLine = log.rfind("\r\n");
    std::cerr << "tervalis-cli: "
              << forTerminal(log.substr(lastLine == std::string::npos ? 0 : lastLine + 2)) << '\n';
    if (local) {
        std::cerr << "tervalis-cli: nothing to install from: save the release record, as the "
                     "service's page shows it, as Installcache/data.txt in the game folder.\n";
    } else {
        std::cerr << "tervalis-cli: nothing to install from: check the service address, owner, "
                     "repository and access token (TERVALIS_SERVICE_URL, TERVALIS_OWNER, "
                     "TERVALIS_REPO, TERVALIS_ACCESS_TOKEN) and the network, or save the record as "
                     "Installcache/data.txt and install with --local.\n";
    }
    return 1;
}

// Selected rows the applied release gives no package for, named on standard
// error; the launcher edition's d3d9 file counts as selected, as the download
// run will select it.
int rowsWithoutPackage(const AppState& state) {
    int missing = 0;
    for (const PluginEntry& row : state.plugins) {
        const bool wanted = row.selected || (!state.overseasClient && row.id == kLauncherD3d9Id);
        if (wanted && state.get(row.remoteFileName).empty()) {
            std::cerr << row.displayName << ": the release has no package for it\n";
            ++missing;
        }
    }
    return missing;
}

int selectedRows(const AppState& state) {
    int items = 0;
    for (const PluginEntry& row : state.plugins) {
        items += row.selected ? 1 : 0;
    }
    return items;
}

int failedDownloads(const AppState& state) {
    int failed = 0;
    for (const PluginEntry& row : state.plugins) {
        failed += row.selected && row.downloadFailed ? 1 : 0;
    }
    return failed;
}

// "安装失败!失败项目数:2\r\n…": the install's closing box counts its failed items.
int failedItems(const std::string& text) {
    const std::string marker = "失败项目数:";
    const auto at = text.find(marker);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + marker.size());
}

}  // namespace

int runInstall(const std::vector<std::string>& args) {
    std::string error;
    const auto arguments =
        parseArguments(args, {"--game", "--dx", "--select", "--profile"},
                       {"--troubleshoot", "--yes", "--no", "--early", "--local", "--quiet"}, error);
    if (!arguments) {
        return usageError("install: " + error);
    }
    if (arguments->has("--yes") && arguments->has("--no")) {
        return usageError("install: --yes and --no exclude each other");
    }
    std::optional<std::int32_t> dxMode;
    std::optional<std::int32_t> profile;
    if (!parseChoice(arguments->value("--dx"), 1, dxMode) ||
        !parseChoice(arguments->value("--profile"), 2, profile)) {
        return usageError("install: --dx takes 0 or 1, --profile takes 0, 1 or 2");
    }
    const auto selection = arguments->value("--select");
    if (selection && !parseSelection(*selection)) {
        return usageError("install: --select takes catalogue ids 0 to 11, comma-separated");
    }
    // Answers the d912pxy question; the closing box tells success or the failed items.
    static std::atomic<bool> installed{false};
    static std::atomic<int> installFailures{0};
    useTerminalDialogs(arguments->has("--yes"),
                       [](const std::string& caption, const std::string& text) {
                           if (caption == "安装完成!") {
                               installed = true;
                           } else if (caption == "安装失败!") {
                               installFailures = failedItems(text);
                           }
                       });

    static AppState state;
    static SettingsStore store;
    InstallProgress progress(state, arguments->has("--quiet"), platform::isTerminal(stdout));
    if (const auto refused = openGameFolder(state, *arguments)) {
        progress.update();
        return *refused;
    }
    // The release record first: without it there is nothing to install from,
    // and nothing in the game folder has been touched.
    const bool local = arguments->has("--local");
    const RemoteSource source = remoteSourceFromSettings();
    if (local) {
        loadLocalReleaseRecord(state, source.archiveUrl);
    } else {
        fetchReleaseRecordNow(state, source);
    }
    progress.update();
    if (state.fetchStatus > 0) {
        return nothingToInstallFrom(state, local);
    }

    loadSettings(state, store);
    state.dxMode = dxMode.value_or(state.dxMode);
    state.d912pxyProfile = profile.value_or(state.d912pxyProfile);
    if (selection) {
        const std::vector<bool> ticked = *parseSelection(*selection);
        for (std::size_t position = 0; position < ticked.size(); ++position) {
            state.plugins[position].selected = ticked[position];
        }
    }
    applySelectionRules(state);
    const bool troubleshoot = arguments->has("--troubleshoot");
    if (troubleshoot && state.dxMode != 1) {
        return usageError("install: --troubleshoot is for DX11 mode (--dx 1)");
    }
    progress.update();
    if (state.dateGateActive && !arguments->has("--early")) {
        std::cerr << "请在 " << state.gateMonth + 1 << "月" << state.gateDay
                  << "日 游戏更新后安装\n非美服客户端 提前安装后果自负! (--early installs now)\n";
        return 1;
    }
    if (const int missing = rowsWithoutPackage(state); missing > 0) {
        progress.finish(0, missing);
        return 1;
    }
    if (!startInstall(state, store, troubleshoot)) {
        progress.update();
        return kFolderInUse;
    }
    const int items = selectedRows(state);
    while (state.busy) {
        progress.update();
        platform::nativePause(50);
    }
    progress.finish(items, failedDownloads(state) + installFailures);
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
