/*
 * Obtains a release record, from the service or from the game folder, and prints what it holds for
 * each add-on as JSON. Both ways fill an AppState and give a FetchOutcome; report reads the state,
 * the outcome decides the exit code. The JSON is printed before the outcome is judged, so a failed
 * run still shows its status and log.
 */
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/arguments.h"
#include "cli/cli_output.h"
#include "cli/commands.h"
#include "platform/platform.h"
#include "remote/local_record.h"
#include "shell/actions.h"
#include "shell/refusal_words.h"

namespace tervalis::cli {

namespace {

// Cuts the log at each "\r\n": "a\r\nb\r\n" is cut at 1 and 4 and gives "a" and "b". Text after
// the last line end is left out.
nlohmann::ordered_json logLines(const AppState& state) {
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    const std::string text = state.logText();
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos;
         end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

nlohmann::ordered_json report(const AppState& state) {
    // Held in a local for the whole function, so that the rows and the fields at the end describe
    // one and the same release.
    const auto release = state.release();
    nlohmann::ordered_json plugins = nlohmann::ordered_json::array();
    for (const PluginEntry& row : state.plugins) {
        const ReleaseRow& named = releaseRow(state, *release, row);
        plugins.push_back({{"id", row.id},
                           {"displayName", row.displayName},
                           {"remoteFileName", named.remoteFileName},
                           {"expectedMd5", named.expectedMd5},
                           {"expectedSha256", named.expectedSha256},
                           {"expectedSize", named.expectedSize},
                           {"downloadUrl", named.downloadUrl},
                           {"selected", row.selected.load()}});
    }
    return {{"fetchStatus", statusCode(state.fetchStatus)},
            {"latestFileDate", release->latestFileDate},
            {"gateYear", state.gateYear.load()},
            {"gateMonth", state.gateMonth.load()},
            {"gateDay", state.gateDay.load()},
            {"dateGateActive", state.dateGateActive.load()},
            {"d912pxyMd5", release->d912pxyMd5},
            {"signedBy", release->signedBy},
            {"log", logLines(state)},
            {"plugins", plugins}};
}

}  // namespace

int runFetch(const std::vector<std::string>& args) {
    std::string error;
    const auto arguments = parseArguments(args, {"--game"}, {"--local"}, error);
    if (!arguments) {
        return usageError("fetch: " + error);
    }
    const auto folder = gameFolder(*arguments, platform::currentDirectory());
    if (!folder) {
        return failure("fetch: the game folder cannot be determined");
    }
    // Nothing here deletes the state, so references to it stay good until the process ends.
    AppState& state = *new AppState();
    state.gameDir = *folder;
    const RemoteSource source = remoteSourceFromSettings();
    const FetchOutcome outcome = arguments->has("--local")
                                     ? loadLocalReleaseRecord(state, source)
                                     : startReleaseFetch(state, source).wait();
    // The log holds the game folder's path, which need not be valid UTF-8.
    std::cout << report(state).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
              << std::endl;
    // Asked before the status, because a refusal has words and advice of its own, where the
    // general failure can only point to the log.
    if (outcome.refusal) {
        const RefusalWords words = englishRefusalWords(*outcome.refusal);
        return failure(std::string("fetch: the release was refused (fetchStatus ") +
                       std::to_string(statusCode(outcome.status)) + "): " + words.what + "; " +
                       adviceLine(words));
    }
    if (outcome.status != FetchStatus::Fine) {
        return failure("fetch: no release record could be applied (fetchStatus " +
                       std::to_string(statusCode(outcome.status)) + "); the log says why");
    }
    return 0;
}

}  // namespace tervalis::cli
