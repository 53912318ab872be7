/*
 * Inspects a game folder and prints the findings as text or JSON, with an exit code that scripts
 * can act on. runDoctor settles the folder, fetches a release record when asked, and hands both to
 * buildDoctorReport; from the finished report on, the code only formats and picks the exit code.
 * For JSON, reportJson puts the document together from the smaller builders, while the enum
 * functions supply fixed words for the states. The clean function makes text fit for the JSON
 * writer, whose dump throws on invalid UTF-8.
 */
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/arguments.h"
#include "cli/cli_output.h"
#include "cli/commands.h"
#include "platform/platform.h"
#include "remote/release_client.h"
#include "remote/remote_source.h"
#include "shell/doctor_report.h"
#include "shell/doctor_text.h"
#include "state/catalogue.h"
#include "state/text_escape.h"

namespace tervalis::cli {

namespace {

using Json = nlohmann::ordered_json;

// Every text from the folder or the network, made valid UTF-8 before the
// writer sees it.
std::string clean(const std::string& text) {
    return escapeForDisplay(text);
}

// Starts from an explicit array, so that an empty list prints as [] and not as null, which a
// default-made Json would give.
Json cleanList(const std::vector<std::string>& texts) {
    Json list = Json::array();
    for (const std::string& text : texts) {
        list.push_back(clean(text));
    }
    return list;
}

// Scripts can match these words, so renaming one changes the output format. The switch has no
// default: a compiler that warns about unhandled enumerators then points at a new kind without a
// word. The empty string is reached only by a value outside the cases.
const char* problemKind(DoctorProblem::Kind kind) {
    switch (kind) {
        case DoctorProblem::Kind::TwoArcdps:
            return "two-arcdps";
        case DoctorProblem::Kind::TwoLoaders:
            return "two-loaders";
        case DoctorProblem::Kind::TwoCopiesOfAddon:
            return "two-copies-of-addon";
        case DoctorProblem::Kind::UnknownChainDll:
            return "unknown-chain-dll";
        case DoctorProblem::Kind::OtherModeFile:
            return "other-mode-file";
        case DoctorProblem::Kind::Leftover:
            return "leftover";
        case DoctorProblem::Kind::ExtensionWithoutArcdps:
            return "extension-without-arcdps";
        case DoctorProblem::Kind::NotThePackagesFile:
            return "not-the-packages-file";
        case DoctorProblem::Kind::MissingFile:
            return "missing-file";
        case DoctorProblem::Kind::SelectedNotInstalled:
            return "selected-not-installed";
        case DoctorProblem::Kind::AddonsFolderGone:
            return "addons-folder-gone";
        case DoctorProblem::Kind::UnknownAddonDll:
            return "unknown-addon-dll";
        case DoctorProblem::Kind::FolderNotWritable:
            return "folder-not-writable";
        case DoctorProblem::Kind::FolderNotReadable:
            return "folder-not-readable";
        case DoctorProblem::Kind::RunInProgress:
            return "run-in-progress";
        case DoctorProblem::Kind::InterruptedRun:
            return "interrupted-run";
        case DoctorProblem::Kind::DamagedJournal:
            return "damaged-journal";
        case DoctorProblem::Kind::UnknownCacheFile:
            return "unknown-cache-file";
        case DoctorProblem::Kind::ReleaseRefused:
            return "release-refused";
    }
    return "";
}

const char* fileState(PlacedFileCheck::State state) {
    switch (state) {
        case PlacedFileCheck::State::Package:
            return "package";
        case PlacedFileCheck::State::Kept:
            return "kept";
        case PlacedFileCheck::State::Differs:
            return "differs";
        case PlacedFileCheck::State::Missing:
            return "missing";
        case PlacedFileCheck::State::Unchecked:
            return "unchecked";
        case PlacedFileCheck::State::Unreadable:
            return "unreadable";
    }
    return "";
}

const char* packageState(PackageCheck::State state) {
    switch (state) {
        case PackageCheck::State::Current:
            return "current";
        case PackageCheck::State::UpdateWaiting:
            return "update-waiting";
        case PackageCheck::State::NotCached:
            return "not-cached";
        case PackageCheck::State::Unreadable:
            return "unreadable";
    }
    return "";
}

// A missing lock file and one that nobody holds mean the same to a reader, that no run is in the
// way, so both give "free".
const char* lockState(DoctorReport::LockState state) {
    switch (state) {
        case DoctorReport::LockState::NoLockFile:
        case DoctorReport::LockState::Free:
            return "free";
        case DoctorReport::LockState::Held:
            return "held";
        case DoctorReport::LockState::Unknown:
            return "unknown";
    }
    return "";
}

const char* editionName(ClientEdition edition) {
    switch (edition) {
        case ClientEdition::Overseas:
            return "overseas";
        case ClientEdition::WgLauncher:
            return "wg-launcher";
        case ClientEdition::OtherLauncher:
            return "other-launcher";
    }
    return "";
}

const char* runtimeName(VcRuntimeVerdict::Kind kind) {
    switch (kind) {
        case VcRuntimeVerdict::Kind::Suitable:
            return "suitable";
        case VcRuntimeVerdict::Kind::TooOld:
            return "too-old";
        // The word differs from the enumerator on purpose of meaning: without a prefix there is no
        // verdict, neither suitable nor too old.
        case VcRuntimeVerdict::Kind::NoPrefix:
            return "not-checked";
    }
    return "";
}

// An absent stamp becomes JSON null, so "file" and "recorded" are there either way and a reader
// tests the value, not the key.
Json stampJson(const std::optional<GameFileStamp>& stamp) {
    if (!stamp) {
        return nullptr;
    }
    return {{"size", stamp->size},
            {"modified", timeText(platform::localDate(stamp->modified))},
            {"version", clean(stamp->version)}};
}

// Gw2-64.exe now and as last recorded; "changed" is information, not a problem.
Json gameJson(const DoctorReport& report) {
    // Both stamps must be there before they are compared: the && chain guards the two
    // dereferences, and a game file that was never recorded counts as unchanged.
    const bool changed =
        report.gameFile && report.recordedGameFile && *report.gameFile != *report.recordedGameFile;
    return {{"file", stampJson(report.gameFile)},
            {"recorded", stampJson(report.recordedGameFile)},
            {"changed", changed}};
}

// Gives null when the report has no record. Inside a record, an unknown age and an empty signer
// become null as well, so an unsigned record shows "signedBy": null and not an empty string.
Json recordJson(const DoctorReport& report) {
    if (!report.record) {
        return nullptr;
    }
    const PackageRecord& record = *report.record;
    Json packages = Json::array();
    for (const PackageCheck& package : report.packages) {
        // The row is an index into kCatalogue and must be a valid one. What gets printed is the
        // catalogue's id, which need not be read as a position.
        packages.push_back({{"id", kCatalogue[package.row].id},
                            {"name", clean(package.name)},
                            {"state", packageState(package.state)}});
    }
    // The last branch takes whatever is neither Saved nor Fetched, so an enumerator added later
    // would be printed as "this-session" until it gets a branch of its own.
    const char* origin = record.origin == PackageRecord::Origin::Saved     ? "saved"
                         : record.origin == PackageRecord::Origin::Fetched ? "fetched"
                                                                           : "this-session";
    return {{"origin", origin},
            {"tag", clean(record.tag)},
            {"createdAt", clean(record.createdAt)},
            {"ageDays", report.recordAgeDays ? Json(*report.recordAgeDays) : Json(nullptr)},
            {"fileday", clean(record.fileday)},
            {"signedBy", record.signedBy.empty() ? Json(nullptr) : Json(record.signedBy)},
            {"packages", packages}};
}

Json reportJson(const DoctorReport& report) {
    Json json = {{"version", report.version},
                 {"gameDir", clean(report.gameDir)},
                 {"inspected", report.inspected}};
    // A folder that could not be inspected yields just four keys: version, gameDir, inspected and
    // failure. A reader must test "inspected" before looking for the others.
    if (!report.inspected) {
        json["failure"] = clean(report.failure);
        return json;
    }
    Json selected = Json::array();
    // One flag per catalogue row becomes a list of ids: with rows 0 and 6 set, the list holds
    // kCatalogue[0].id and kCatalogue[6].id, in catalogue order.
    for (std::size_t row = 0; row < kPluginCount; ++row) {
        if (report.selected[row]) {
            selected.push_back(kCatalogue[row].id);
        }
    }
    json["settings"] = {{"found", report.settingsFound},
                        {"fault", clean(report.settingsFault)},
                        {"dxMode", report.dxMode},
                        {"d912pxyProfile", report.d912pxyProfile},
                        {"selected", selected}};
    json["edition"] = editionName(report.edition);
    json["game"] = gameJson(report);
    json["runtime"] = {{"verdict", runtimeName(report.runtime.kind)},
                       {"version", clean(report.runtime.version)}};
    json["record"] = recordJson(report);
    // An explicit object, for the same reason as the array in cleanList: with no accepted
    // sequences it prints {} and not null.
    Json sequences = Json::object();
    for (const auto& [keyId, sequence] : report.acceptedSequences) {
        sequences[keyId] = sequence;
    }
    json["signing"] = {{"required", report.signingRequired},
                       {"keyIds", report.publisherKeyIds},
                       {"acceptedSequences", sequences},
                       {"sequencesUnreadable", report.sequencesUnreadable}};
    json["lock"] = lockState(report.lock);
    json["undoAvailable"] = report.undoAvailable;
    json["orphanStore"] = report.orphanStore;
    json["setAsideJournals"] = cleanList(report.setAsideJournals);
    json["keptFiles"] = cleanList(report.keptFiles);
    json["troubleshootLayout"] = report.troubleshootLayout;
    json["switchedOff"] = cleanList(report.switchedOff);
    Json rows = Json::array();
    for (const RowCheck& row : report.rows) {
        Json files = Json::array();
        for (const PlacedFileCheck& file : row.files) {
            Json entry = {{"path", clean(file.path)}, {"state", fileState(file.state)}};
            // Judged where it waits, as it would be in place.
            if (file.switchedOff) {
                // A file that matches its package but is switched off thus gives "state":
                // "switched-off" with "judged": "package". The key "judged" is there only for such
                // files.
                entry["state"] = "switched-off";
                entry["judged"] = fileState(file.state);
            }
            files.push_back(std::move(entry));
        }
        rows.push_back({{"id", kCatalogue[row.row].id},
                        {"name", kCatalogue[row.row].displayName},
                        {"selected", row.selected},
                        {"installed", row.installed},
                        {"files", files}});
    }
    json["rows"] = rows;
    Json problems = Json::array();
    for (const DoctorProblem& problem : report.problems) {
        // Each problem comes twice: as a fixed kind with its paths and size for scripts, and as
        // the finished English sentence for people, in the language the text report uses too.
        problems.push_back({{"kind", problemKind(problem.kind)},
                            {"paths", cleanList(problem.paths)},
                            {"what", clean(problem.what)},
                            {"size", problem.size},
                            {"line", problemLine(problem, DoctorLanguage::English)}});
    }
    json["problems"] = problems;
    return json;
}

}  // namespace

int runDoctor(const std::vector<std::string>& args) {
    std::string error;
    const auto arguments = parseArguments(args, {"--game"}, {"--json", "--fetch"}, error);
    if (!arguments) {
        return usageError("doctor: " + error);
    }
    const auto folder = gameFolder(*arguments, platform::currentDirectory());
    if (!folder) {
        // Written out here because failure() would give 1, which for this command means that a
        // problem was found; 4 lets a script tell the two apart.
        std::cerr << "tervalis-cli: doctor: the game folder cannot be determined\n";
        return kNotInspected;
    }
    DoctorOptions options;
    options.today = platform::today();
    if (arguments->has("--fetch")) {
        // The fetch fills a state of its own: nothing of it reaches the folder.
        AppState fetched;
        fetched.gameDir = *folder;
        const FetchOutcome outcome = fetchReleaseRecord(fetched, remoteSourceFromSettings());
        // Taken over before the status is looked at, so that a refused release reaches the report
        // even though no record is applied.
        options.refusal = outcome.refusal;
        // Only a fetch that went fine sets options.record. Left unset, it makes the report compare
        // with the saved record.
        if (outcome.status == FetchStatus::Fine) {
            options.record = recordOfState(fetched, PackageRecord::Origin::Fetched);
        } else if (!outcome.refusal) {
            // Not said after a refusal, which the options already carry. On standard error the
            // notice stays out of the JSON that a script reads from standard output.
            std::cerr << "tervalis-cli: doctor: the release record could not be fetched; "
                         "comparing with the saved one\n";
        }
    }
    const DoctorReport report = buildDoctorReport(*folder, options);
    if (arguments->has("--json")) {
        std::cout << reportJson(report).dump(2) << std::endl;
    } else {
        std::cout << forTerminal(doctorText(report, DoctorLanguage::English)) << std::flush;
    }
    // Tested after the printing, so that the reason for the failure is shown, and before the
    // problems, whose absence would otherwise give 0 for a folder nobody looked into.
    if (!report.inspected) {
        return kNotInspected;
    }
    return report.problems.empty() ? 0 : 1;
}

}  // namespace tervalis::cli
