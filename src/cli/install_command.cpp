/*
 * Runs the install, uninstall and rollback commands on the terminal and turns each outcome into an
 * exit code. An install reads its words into a request, opens the game folder, recovers an
 * interrupted run, reads the release record and lays the request over the saved choices; after the
 * date gate and the package check, a job does the work while the command polls it for progress and
 * signals. A dry run prints the plan instead. Uninstall also runs as a job, rollback directly.
 * AppState carries choices, release and log from step to step, so their order matters.
 */
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <sstream>
#include <variant>

#include "cli/arguments.h"
#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/install_progress.h"
#include "cli/job_fault_hook.h"
#include "install/addon_switch.h"
#include "install/dry_run.h"
#include "install/install_plan_builder.h"
#include "install/plan_executor.h"
#include "install/writable_folders.h"
#include "install/zip_listing.h"
#include "platform/platform.h"
#include "remote/local_record.h"
#include "shell/action_area.h"
#include "shell/actions.h"
#include "shell/folder_refusal.h"
#include "shell/install_flow.h"
#include "shell/recovery.h"
#include "shell/refusal_words.h"
#include "shell/release_packages.h"
#include "shell/selection_rules.h"
#include "shell/startup_checks.h"
#include "state/game_folder_lock.h"
#include "state/journal_rollback.h"
#include "state/package_digests.h"
#include "state/run_journal.h"

namespace tervalis::cli {

namespace {

// A single digit from 0 to `last`; no text leaves `out` empty.
bool parseChoice(const std::optional<std::string>& text, int last,
                 std::optional<std::int32_t>& out) {
    // An option that was not given is no error: the caller gets true and an empty `out`, which
    // later leaves the saved value in force.
    if (!text) {
        return true;
    }
    // Exactly one character counts. With `last` 1, "1" passes as 1, while "2", "01" and an empty
    // text are refused.
    if (text->size() != 1 || (*text)[0] < '0' || (*text)[0] > '0' + last) {
        return false;
    }
    out = (*text)[0] - '0';
    return true;
}

// "--select 0,6,7": the ticks of the check-box rows (ids 0 to 11).
std::optional<std::vector<bool>> parseSelection(const std::string& list) {
    // One tick for each id up to kSweetFx, all off at first, so an empty list is a valid selection
    // of nothing and an id named twice is simply ticked.
    std::vector<bool> ticked(kSweetFx + 1, false);
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        // An empty item, as in "1,,2", is refused, yet a single trailing comma passes because
        // getline yields no item after it. Digits and length are tested before stoul, so it can
        // neither throw on letters nor overflow. "12" fails as larger than kSweetFx, "07" counts
        // as 7.
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos ||
            item.size() > 2 || std::stoul(item) > kSweetFx) {
            return std::nullopt;
        }
        ticked[std::stoul(item)] = true;
    }
    return ticked;
}

// Gives the newest log line without its line end. The log must hold at least one line and end with
// "\r\n", since its last two characters are cut off without a look. "a\r\nb\r\n" gives "b"; with a
// single line no earlier break is found and the text is taken from its start.
std::string lastLogLine(const AppState& state) {
    std::string log = state.logText();
    log.resize(log.size() - 2);
    const auto lastLine = log.rfind("\r\n");
    return log.substr(lastLine == std::string::npos ? 0 : lastLine + 2);
}

// A folder the run would write in that this user may not: the install names
// it and changes nothing.
int refuseUnwritableFolder(const std::string& folder) {
    std::cerr << "tervalis-cli: install: this user may not write in " << forTerminal(folder)
              << ", where the install writes; nothing in the game folder was changed\n";
    return 1;
}

// The release record could not be had, or its release was refused: nothing
// can be installed, and nothing has been touched yet.
int nothingToInstallFrom(const AppState& state, bool local, const FetchOutcome& outcome) {
    // A refused release has its own words and advice. Without a refusal the reason is taken from
    // the last log line, so the failed reading must have logged one.
    if (outcome.refusal) {
        const RefusalWords words = englishRefusalWords(*outcome.refusal);
        std::cerr << "tervalis-cli: install: the release was refused: " << words.what
                  << "; nothing was downloaded or changed; " << adviceLine(words) << ".\n";
        return 1;
    }
    std::cerr << "tervalis-cli: " << forTerminal(lastLogLine(state)) << '\n';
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

// What the release lacks for the selection, on standard error; the number of
// rows without their package, or 1 for a release that names none.
int packagesMissing(const AppState& state) {
    // Holding the release in a local keeps the object in use for the whole check, as the rows are
    // compared with it after the first test.
    const auto release = state.release();
    if (!holdsRelease(*release)) {
        std::cerr << "tervalis-cli: install: the release names no package\n";
        return 1;
    }
    // The callers need only know whether this count is above 0, but runInstall also hands it to
    // the progress as its number of errors.
    const std::vector<std::size_t> missing = rowsWithoutPackage(state, *release);
    for (const std::size_t position : missing) {
        std::cerr << state.plugins[position].displayName << ": the release has no package for it\n";
    }
    return static_cast<int>(missing.size());
}

int selectedRows(const AppState& state) {
    int items = 0;
    for (const PluginEntry& row : state.plugins) {
        items += row.selected ? 1 : 0;
    }
    return items;
}

}  // namespace

namespace {

// What the caller asked of an install, read from its words.
struct InstallRequest {
    // Kept whole beside the fields read from it: openGameFolder takes its words from here, and the
    // dry run looks here for --no, which has no field of its own.
    Arguments arguments;
    // Empty when --dx was not given; the saved mode then stays. The profile below works the same
    // way.
    std::optional<std::int32_t> dxMode;
    std::optional<std::int32_t> profile;
    // Indexed by catalogue id. Empty means that --select was not given, which differs from a
    // selection with no tick at all.
    std::optional<std::vector<bool>> selection;
    bool troubleshoot = false;
    // False both for --no and for neither answer; code that must tell these two apart has to ask
    // `arguments`.
    bool answerYes = false;
    bool early = false;
    bool local = false;
    bool quiet = false;
    bool dryRun = false;
};

// Names the ids in the form --select takes them, so the caller can correct the list from the
// message alone.
std::string ruleText(SelectionRule rule) {
    switch (rule) {
        case SelectionRule::ExtensionNeedsArcdps:
            return "the arcdps extensions (1 to 8) need arcdps (0) selected";
        case SelectionRule::D912pxyNeedsDx9:
            return "d912pxy (9) is for DX9 mode only (--dx 0)";
        case SelectionRule::SweetFxNeedsDx9:
            return "SweetFX (11) is for DX9 mode only (--dx 0)";
        case SelectionRule::SweetFxExcludesArcdps:
            return "SweetFX (11) cannot be installed with arcdps (0)";
        case SelectionRule::SweetFxExcludesD912pxyAndReshade:
            return "SweetFX (11) cannot be installed with d912pxy (9) or ReShade (10)";
    }
    return "the selection breaks a rule";
}

// A selection the caller asked for that the rules forbid is refused, never trimmed.
std::optional<int> refuseBrokenSelection(const InstallRequest& request, std::int32_t dxMode) {
    // Only ticks given with --select are judged here. Saved ticks that break a rule are left to
    // applySelectionRules, which clears them without refusing the run.
    if (!request.selection) {
        return std::nullopt;
    }
    if (const auto rule = brokenSelectionRule(*request.selection, dxMode)) {
        std::cerr << "tervalis-cli: install: " << ruleText(*rule) << '\n';
        return kUsageError;
    }
    return std::nullopt;
}

// Gives the request, or the exit code when the words are wrong. Only what the words alone can
// settle is tested here; whatever also depends on the saved mode waits for applyRequest.
std::variant<InstallRequest, int> readInstallRequest(const std::vector<std::string>& args) {
    std::string error;
    const auto arguments = parseArguments(
        args, {"--game", "--dx", "--select", "--profile"},
        {"--troubleshoot", "--yes", "--no", "--early", "--local", "--quiet", "--dry-run"}, error);
    if (!arguments) {
        return usageError("install: " + error);
    }
    if (arguments->has("--yes") && arguments->has("--no")) {
        return usageError("install: --yes and --no exclude each other");
    }
    InstallRequest request;
    request.arguments = *arguments;
    if (!parseChoice(arguments->value("--dx"), 1, request.dxMode) ||
        !parseChoice(arguments->value("--profile"), 2, request.profile)) {
        return usageError("install: --dx takes 0 or 1, --profile takes 0, 1 or 2");
    }
    if (const auto selection = arguments->value("--select")) {
        request.selection = parseSelection(*selection);
        if (!request.selection) {
            return usageError("install: --select takes catalogue ids 0 to 11, comma-separated");
        }
    }
    request.troubleshoot = arguments->has("--troubleshoot");
    // Without --dx the mode is not known yet, so applyRequest repeats this test with the mode in
    // force. `--troubleshoot --dx 0` ends here; `--troubleshoot` alone ends there if the saved
    // mode is 0.
    if (request.troubleshoot && request.dxMode && *request.dxMode != 1) {
        return usageError("install: --troubleshoot is for DX11 mode (--dx 1)");
    }
    // The rules need a mode. When --dx gives it, a forbidden pair such as `--dx 1 --select 9` is
    // refused before the game folder is opened or a record fetched.
    if (request.dxMode) {
        if (const auto refused = refuseBrokenSelection(request, *request.dxMode)) {
            return *refused;
        }
    }
    request.answerYes = arguments->has("--yes");
    request.early = arguments->has("--early");
    request.local = arguments->has("--local");
    request.quiet = arguments->has("--quiet");
    request.dryRun = arguments->has("--dry-run");
    return request;
}

// The release record from the service or from the saved data.txt; there is
// something to install from when it ends Fine.
FetchOutcome readReleaseRecord(AppState& state, bool local) {
    // The service is read by a job that is waited for at once, so both ways come back with a
    // settled outcome.
    const RemoteSource source = remoteSourceFromSettings();
    return local ? loadLocalReleaseRecord(state, source) : startReleaseFetch(state, source).wait();
}

// The saved choices, then what the caller asked for over them. Choices loaded
// from install.ini that break a rule are cleared, as the window does. A dry
// run only peeks at them: loading makes the cache folder.
std::optional<int> applyRequest(AppState& state, SettingsStore& store,
                                const InstallRequest& request) {
    const SettingsResult settings =
        request.dryRun ? peekSettings(state) : loadSettings(state, store);
    // Settings that cannot be read are reported but do not end the run: it goes on with what the
    // state holds, and the request is still laid over that.
    if (!settings.ok) {
        std::cerr << "tervalis-cli: " << forTerminal(settings.reason) << '\n';
    }
    // A given option wins, a missing one leaves the value that was loaded: a saved mode 1 becomes
    // 0 with `--dx 0` and stays 1 without --dx.
    state.dxMode = request.dxMode.value_or(state.dxMode);
    state.d912pxyProfile = request.profile.value_or(state.d912pxyProfile);
    if (request.troubleshoot && state.dxMode != 1) {
        return usageError("install: --troubleshoot is for DX11 mode (--dx 1)");
    }
    // Judged again because the mode is settled only now; readInstallRequest had to skip the test
    // when --dx was missing.
    if (const auto refused = refuseBrokenSelection(request, state.dxMode)) {
        return refused;
    }
    if (request.selection) {
        // The ticks are replaced, not merged: `--select 0` also unticks every other saved row. A
        // position in the selection is used as the position in state.plugins, so the rows must
        // stand in the order of the catalogue ids.
        for (std::size_t position = 0; position < request.selection->size(); ++position) {
            state.plugins[position].selected = (*request.selection)[position];
        }
    }
    // Has to come last, to see the final mode and ticks. An explicit selection has already passed
    // the rules, so what may still be cleared are saved ticks, such as a saved d912pxy that meets
    // `--dx 1`.
    applySelectionRules(state);
    return std::nullopt;
}

// The date gate holds the install back unless the caller said --early.
bool heldByDateGate(const AppState& state, bool early) {
    if (!state.dateGateActive || early) {
        return false;
    }
    std::cerr << dateGateText(state) << "\n非美服客户端 提前安装后果自负! (--early installs now)\n";
    return true;
}

// result.install is empty when the run ended before its install part; then only the download
// errors count. One failed download and two failed items give 3.
int installErrors(const InstallFlowResult& result) {
    return result.downloads.errors() + (result.install ? result.install->failedCount() : 0);
}

// Waits for a job, asking it to stop at Ctrl+C or a termination signal: it
// then puts the game folder back before it ends. The exit code of the signal,
// or nothing when the job ended by itself.
template <typename Result>
std::optional<int> waitForJob(const Job<Result>& job, const std::function<void()>& eachWhile) {
    // Makes sure the stop is requested once, however many more turns the job needs to put the
    // folder back.
    bool asked = false;
    while (!job.waitFor(std::chrono::milliseconds(50))) {
        // Called only when the job outlasted a wait of 50 ms, so what it reports at its very end
        // is not shown by this loop; the callers have to show the rest afterwards.
        eachWhile();
        if (!asked && platform::interruption() != 0) {
            job.requestStop();
            asked = true;
        }
    }
    // Also catches a signal that came during the last wait, when no stop was requested any more. A
    // code from here therefore does not prove that the job was cut short, and the callers check
    // the job's result as well.
    if (asked || platform::interruption() != 0) {
        return platform::interruption();
    }
    return std::nullopt;
}

// The packages a dry run reads: each one the download would handle, from
// the cache when its digests are right. False when one would be downloaded.
bool cachedPackages(const AppState& state, const Release& release, PackageEntries& entries,
                    EntryStamps& stamps) {
    // A missing package turns this to false but does not end the loop, so one dry run names
    // everything that would be downloaded.
    bool all = true;
    for (std::size_t position = 0; position < kPluginCount; ++position) {
        const PluginEntry& row = state.plugins[position];
        if (!downloadWanted(state, row)) {
            continue;
        }
        const ReleaseRow& named = releaseRow(state, release, row);
        const std::string name = forTerminal(named.remoteFileName);
        const std::string size = std::to_string(named.expectedSize) + " bytes";
        const std::string path = packagePath(state, named);
        // The archive is listed only after its digests matched. A package that matches but gives
        // no listing is treated like a missing one, since the plan needs its entry names.
        const auto listed = packageMatches(path, named) ? zipEntries(path) : std::nullopt;
        if (!listed) {
            std::cout << "would download: " << name << " (" << size << ")\n";
            all = false;
            continue;
        }
        std::cout << "from the cache: " << name << " (" << size << ")\n";
        for (const ZipListedEntry& entry : *listed) {
            entries[position].push_back(entry.name);
            // A folder entry is passed on by name only; stamps are kept for files. The key joins
            // the row's position with the entry name, so equal names in two packages do not
            // overwrite each other.
            if (!entry.folder) {
                stamps[{position, entry.name}] = entry.stamp;
            }
        }
    }
    return all;
}

const char* changeText(const PathChange& change) {
    switch (change.kind) {
        case PathChange::Kind::Create:
            return "would create: ";
        case PathChange::Kind::Delete:
            return "would delete: ";
        case PathChange::Kind::Kept:
            return "would fail to change: ";
        case PathChange::Kind::Replace:
            break;
    }
    return "would replace: ";
}

// Why something stays that the run would change.
const char* obstacleText(Obstacle obstacle) {
    switch (obstacle) {
        case Obstacle::KeptFile:
            return " (read-only: it stays, and the step that needs it fails)";
        case Obstacle::Folder:
            return " (a folder where a file goes: it stays, and the step that needs it fails)";
        case Obstacle::File:
            return " (a file where a folder goes: it stays, and the step that needs it fails)";
        case Obstacle::Link:
            break;
    }
    return " (a link that leads nowhere, or out of the folder the package goes into: it stays, "
           "and the step that needs it fails)";
}

void printChange(const AppState& state, const PathChange& change) {
    std::string shown = gamePath(state, change.path);
    // The separator at the end sets a folder apart from a file of the same name in the list.
    if (change.folder) {
        shown += platform::kSeparator;
    }
    std::cout << changeText(change) << forTerminal(shown);
    if (change.kind == PathChange::Kind::Replace) {
        std::cout << (change.bytesChange ? " (new bytes)" : " (same bytes)");
    } else if (change.kind == PathChange::Kind::Kept) {
        // Only a kept path has an obstacle worth telling. The link remark below is thus reached
        // for creates and deletes alone.
        std::cout << obstacleText(change.obstacle);
    } else if (change.link) {
        std::cout << " (a link: it goes alone, what it leads to stays)";
    }
    std::cout << '\n';
}

// Where the install refuses, the dry run refuses as it does: its box, its
// log line, its code.
int refusedAsTheInstall(const AppState& state) {
    // Prints whatever was logged last, so the refusal must be in the log before this is called,
    // with nothing logged after it.
    std::cout << forTerminal(lastLogLine(state)) << '\n';
    return 1;
}

// The plan for the caller's choices, printed instead of performed: no lock,
// no recovery, nothing written.
int dryRun(const InstallRequest& request) {
    // No job runs here, so the state can end with the function.
    AppState state;
    // Only fills applyRequest's parameter: for a dry run that function peeks at the settings and
    // leaves the store unused.
    SettingsStore store;
    if (const auto refused = openGameFolder(state, request.arguments)) {
        return *refused;
    }
    // The journal is judged before the record is fetched, because with an unreadable or open
    // journal no plan could be told anyway. The unreadable case comes first and has its own
    // advice.
    if (journalKind(state) != JournalKind::None) {
        const JournalReading reading = readJournal(state, {});
        if (!reading.journal) {
            return failure("install --dry-run: Installcache/journal.txt cannot be read (" +
                           forTerminal(reading.problem) +
                           "); the install refuses until `tervalis-cli rollback --set-aside` "
                           "moves it aside");
        }
    }
    if (journalKind(state) == JournalKind::Open) {
        return failure(
            "install --dry-run: an earlier run's journal is open; the next install, uninstall or "
            "rollback puts that run back first, so its plan cannot be told now");
    }
    const FetchOutcome fetched = readReleaseRecord(state, request.local);
    if (fetched.status != FetchStatus::Fine) {
        return nothingToInstallFrom(state, request.local, fetched);
    }
    if (const auto refused = applyRequest(state, store, request)) {
        return *refused;
    }
    // Gate first, then packages, as in runInstall, so that both name the same obstacle when there
    // are several. While the gate holds, the packages are not checked at all.
    if (heldByDateGate(state, request.early) || packagesMissing(state) > 0) {
        return 1;
    }
    if (refuseOutsideLink(state)) {
        return refusedAsTheInstall(state);
    }
    const auto release = state.release();
    PackageEntries entries;
    EntryStamps stamps;
    // Fills `entries` and `stamps` for the steps below. A plan told from only some of the packages
    // would leave out changes, so one package missing from the cache ends the run.
    if (!cachedPackages(state, *release, entries, stamps)) {
        return failure(
            "install --dry-run: the packages marked \"would download\" are not in the cache; "
            "the plan is told from the packages themselves");
    }
    const InstallPlan plan = buildInstallPlan(planInputsOf(state, *release, request.troubleshoot));
    if (const auto folder = folderThePlanCannotWrite(state.gameDir, plan, entries)) {
        // Must precede refusedAsTheInstall, which prints the newest log line. That function's code
        // is dropped, as refuseUnwritableFolder returns the same 1.
        reportRefusal(state, {LockRefusal::NoPermission, gamePath(state, *folder)});
        refusedAsTheInstall(state);
        return refuseUnwritableFolder(gamePath(state, *folder));
    }
    // A question in the plan decides which changes follow, and a dry run does not put it to the
    // user, so the caller must have answered it with --yes or --no. A plan without a question
    // needs neither.
    for (const PlanStep& step : plan.steps) {
        if (const auto* question = std::get_if<QuestionStep>(&step)) {
            if (!request.answerYes && !request.arguments.has("--no")) {
                return usageError(
                    "install --dry-run: d912pxy is installed and current; say --yes (reinstall "
                    "it) or --no (keep it)");
            }
            std::cout << "would ask: " << question->title << " "
                      << (request.answerYes ? "(--yes: reinstall)" : "(--no: keep)") << '\n';
        }
    }
    // Switched off, the install first moves the waiting entry files into its
    // store; the plan then meets their places empty, as the install does.
    const std::vector<std::string> waiting = switchedOffFiles(state.gameDir);
    if (!waiting.empty()) {
        std::cout << "switched off: the install switches the add-ons on, its own entry files "
                     "taking the places of those waiting in Installcache/switched-off, which it "
                     "moves aside for its undo\n";
    }
    for (const std::string& entry : waiting) {
        std::cout << "would move aside: " << forTerminal(gamePath(state, switchedOffPath(entry)))
                  << '\n';
    }
    for (const auto& [link, target] : readFolderImage(state.gameDir).links) {
        std::cout << "a link inside the game folder: " << forTerminal(gamePath(state, link))
                  << " leads to " << forTerminal(gamePath(state, target))
                  << "; what goes through it is named where it lands\n";
    }
    // By now a false answerYes does mean --no wherever the plan holds a question, because the loop
    // above has returned when neither answer was given.
    for (const PathChange& change :
         plannedChanges(state.gameDir, plan, entries, stamps, request.answerYes)) {
        printChange(state, change);
    }
    std::cout << "not judged, as the moment of the install decides them: another run holding the "
                 "game folder, the game running, the free space on the disk\n";
    return 0;
}

}  // namespace

// Returns 0 only for a run that succeeded, kFolderInUse when another run holds the folder, the
// signal's code for a stopped run, the usage code for wrong words, and 1 for other refusals and
// failures.
int runInstall(const std::vector<std::string>& args) {
    const auto read = readInstallRequest(args);
    if (const int* code = std::get_if<int>(&read)) {
        return *code;
    }
    const InstallRequest& request = std::get<InstallRequest>(read);
    // Set before the job starts, as the install may ask whether to reinstall d912pxy; --yes is
    // passed on as the answer.
    useTerminalDialogs(request.answerYes);
    if (request.dryRun) {
        return dryRun(request);
    }
    // Alive for the whole process, as the window's: a job still running when
    // the program ends never meets a destroyed state.
    AppState& state = *new AppState();
    SettingsStore& store = *new SettingsStore();
    InstallProgress progress(state, request.quiet, platform::isTerminal(stdout));
    if (const auto refused = openGameFolder(state, request.arguments)) {
        progress.update();
        return *refused;
    }
    // Has to come before the recovery, the first step that may change the folder: from here on a
    // signal is noted, and waitForJob turns it into a request to stop.
    platform::watchInterrupts();
    recoverInterruptedRun(state);
    // The release record first: without it there is nothing to install from,
    // and nothing in the game folder has been touched.
    const FetchOutcome fetched = readReleaseRecord(state, request.local);
    progress.update();
    if (fetched.status != FetchStatus::Fine) {
        return nothingToInstallFrom(state, request.local, fetched);
    }
    if (const auto refused = applyRequest(state, store, request)) {
        return *refused;
    }
    progress.update();
    if (heldByDateGate(state, request.early)) {
        return 1;
    }
    // Nothing was installed, so the closing summary gets 0 items and one error for each missing
    // package.
    if (const int missing = packagesMissing(state); missing > 0) {
        progress.finish(0, missing);
        return 1;
    }
    InstallFlowOptions options;
    options.faults = jobFaultHook();
    // Tells apart the two reasons for getting no job: a folder in use has an exit code of its own,
    // other refusals give 1.
    LockRefusal refusal = LockRefusal::InUse;
    const auto job = startInstall(state, store, request.troubleshoot, options, &refusal);
    if (!job) {
        progress.update();
        return refusal == LockRefusal::InUse ? kFolderInUse : 1;
    }
    const int items = selectedRows(state);
    const auto interrupted = waitForJob(*job, [&progress] { progress.update(); });
    // The job has ended, so this only fetches its result. The early ends are sorted out first, as
    // a stopped run, an unwritable folder or a refused release gets progress.end and a message of
    // its own; only a run beyond these gets the summary with its counts.
    const InstallFlowResult result = job->wait();
    // A signal that came as the run ended changed nothing: the run stands.
    if (interrupted && !result.error && (result.stopped || !result.install)) {
        progress.end();
        std::cerr << "tervalis-cli: install: stopped; the game folder is as it was before\n";
        return *interrupted;
    }
    if (result.unwritableFolder) {
        progress.end();
        return refuseUnwritableFolder(*result.unwritableFolder);
    }
    if (result.refusal) {
        progress.end();
        const RefusalWords words = englishRefusalWords(*result.refusal);
        std::cerr << "tervalis-cli: install: the release was refused as it was taken: "
                  << words.what << "; nothing was downloaded or changed; " << adviceLine(words)
                  << ".\n";
        return 1;
    }
    progress.finish(items, installErrors(result));
    if (result.error) {
        std::cerr << "tervalis-cli: install: stopped by an unexpected error: "
                  << forTerminal(*result.error) << '\n';
    }
    // Asked before the failed items are counted: a run that was put back has failed items too, but
    // nothing is left of it for a rollback to undo.
    if (result.putBack) {
        std::cerr << "tervalis-cli: install: an item failed, so the run was put back whole: the "
                     "add-ons are switched off as before\n";
    } else if (result.install && result.install->failedCount() > 0) {
        std::cerr << "tervalis-cli: install: `tervalis-cli rollback` puts back what this run "
                     "changed\n";
    }
    return result.succeeded() ? 0 : 1;
}

// Follows runInstall without a release or choices: open, watch signals, recover, then wait for the
// job. The log is printed before each return once the folder was tried, so that a refusal found in
// the log reaches the terminal.
int runUninstall(const std::vector<std::string>& args) {
    std::string error;
    const auto arguments = parseArguments(args, {"--game"}, {}, error);
    if (!arguments) {
        return usageError("uninstall: " + error);
    }
    AppState& state = *new AppState();
    LogPrinter printer(state);
    if (const auto refused = openGameFolder(state, *arguments)) {
        printer.printNew();
        return *refused;
    }
    platform::watchInterrupts();
    recoverInterruptedRun(state);
    LockRefusal refusal = LockRefusal::InUse;
    const auto job = startUninstall(state, {jobFaultHook()}, &refusal);
    if (!job) {
        printer.printNew();
        return refusal == LockRefusal::InUse ? kFolderInUse : 1;
    }
    const auto interrupted = waitForJob(*job, [&printer] { printer.printNew(); });
    const UninstallResult result = job->wait();
    printer.printNew();
    // The signal alone is not enough: if the uninstall was through before the stop took hold, its
    // result stands and the exit code is that of a full run.
    if (interrupted && result.stopped) {
        std::cerr << "tervalis-cli: uninstall: stopped; the game folder is as it was before\n";
        return *interrupted;
    }
    if (result.error) {
        std::cerr << "tervalis-cli: uninstall: stopped by an unexpected error: "
                  << forTerminal(*result.error) << '\n';
        return 1;
    }
    return 0;
}

namespace {

// Holds the folder's lock until it returns, and asks for the journal only once it has the lock, so
// another run cannot change the journal between the question and the move.
int setAside(AppState& state) {
    LockRefusal refusal = LockRefusal::InUse;
    const auto lock = lockGameFolder(state, &refusal);
    if (!lock) {
        return refusal == LockRefusal::InUse ? kFolderInUse : 1;
    }
    if (journalKind(state) == JournalKind::None) {
        return failure("rollback: there is no journal to set aside");
    }
    const auto folder = setAsideJournal(state);
    if (!folder) {
        return failure("rollback: the journal could not be moved aside");
    }
    std::cout << "set aside, with its store, in: " << forTerminal(*folder) << '\n';
    return 0;
}

// `what` goes before each path. An empty list prints nothing, so the report shows only the groups
// that apply.
void listPaths(const char* what, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::cout << what << forTerminal(path) << '\n';
    }
}

}  // namespace

// Does its work in the calling thread, not in a job, and never asks for a stop, so a put-back once
// begun is not broken off by a signal.
int runRollback(const std::vector<std::string>& args) {
    std::string error;
    const auto arguments =
        parseArguments(args, {"--game"}, {"--dry-run", "--force", "--set-aside"}, error);
    if (!arguments) {
        return usageError("rollback: " + error);
    }
    AppState& state = *new AppState();
    LogPrinter printer(state);
    if (const auto refused = openGameFolder(state, *arguments)) {
        printer.printNew();
        return *refused;
    }
    // The put-back goes on to its end whatever the terminal does: a signal is
    // noted, not obeyed, and output that cannot be written is dropped.
    platform::watchInterrupts();
    // Decided before anything else: --dry-run and --force have no effect when given along with
    // --set-aside.
    if (arguments->has("--set-aside")) {
        const int code = setAside(state);
        printer.printNew();
        return code;
    }
    const bool dryRun = arguments->has("--dry-run");
    const UndoResult undo = undoLastRun(state, {dryRun, arguments->has("--force")});
    printer.printNew();
    const RollbackReport& report = undo.report;
    switch (undo.outcome) {
        case UndoOutcome::NothingToUndo:
            return failure("rollback: there is no last install or uninstall to undo");
        case UndoOutcome::FolderInUse:
            return kFolderInUse;
        // The journal is sound: what stood in the way is named above.
        case UndoOutcome::FolderRefused:
            return 1;
        case UndoOutcome::Refused:
            // The advice to set the journal aside is given when the report calls it damaged or
            // when no recovery was under way. Any other refused recovery ends with what the log
            // has already said.
            if (report.outcome == RollbackOutcome::Damaged || !undo.recovery) {
                std::cerr << "tervalis-cli: rollback: nothing was changed; a damaged journal is "
                             "moved aside, with its store, by `tervalis-cli rollback "
                             "--set-aside`\n";
            }
            return 1;
        case UndoOutcome::Unfinished:
            return failure("rollback: not finished, " + forTerminal(report.problem) +
                           " could not be changed; once it can, the next run finishes it");
        case UndoOutcome::Changed:
        case UndoOutcome::Done:
            break;
    }
    // Putting back an interrupted run counts as the whole rollback, and no lists follow. A dry run
    // goes on, because the lists are all it has to give.
    if (undo.recovery && !dryRun) {
        return 0;
    }
    listPaths("changed since that run: ", report.changed);
    listPaths(dryRun ? "would put back: " : "put back: ", report.restored);
    listPaths(dryRun ? "would remove: " : "removed: ", report.removed);
    listPaths("kept beside as: ", report.kept);
    listPaths("stays, not touched by that run: ", report.untouched);
    if (undo.outcome == UndoOutcome::Changed) {
        std::cerr << "tervalis-cli: rollback: files changed since that run; nothing was changed. "
                     "--force keeps each beside itself as <name>.tervalis-kept-<date> and undoes "
                     "the run\n";
        // Telling of the changed files is all that a dry run was asked for, so it ends with 0; a
        // real rollback has undone nothing and ends with 1.
        return dryRun ? 0 : 1;
    }
    return 0;
}

}  // namespace tervalis::cli
