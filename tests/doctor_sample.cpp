/*
 * Builds the sample repository, serves it from a local package server and installs it into a
 * test's game folder, so that doctor tests start from what a real install leaves. The constructor
 * starts the server; the source and the record take their addresses from it. Two helpers then
 * serve the tests' comparisons: one rewrites arcdps's digest in a saved record, the other captures
 * a folder as a map.
 */
#include "doctor_sample.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "remote/http_client.h"
#include "remote/release_client.h"
#include "sample_repo.h"
#include "shell/install_flow.h"
#include "support/files.h"
#include "support/wait.h"

namespace tervalis::test {

SampleServer::SampleServer() {
    std::string error;
    EXPECT_TRUE(
        tools::buildSampleRepository({TERVALIS_SAMPLE_SOURCE, output.path(), std::nullopt}, error))
        << error;
    tools::ServerOptions options;
    options.folder = output.path();
    server = std::make_unique<tools::PackageServer>(options);
    EXPECT_TRUE(server->start());
}

RemoteSource SampleServer::source() const {
    return {server->baseUrl(), "tervalis", "gw2-addons", "", server->archiveUrl(), {}};
}

std::string SampleServer::record() const {
    HttpClient client;
    return client.get(releaseRequestUrl(source()), "", kReleaseRecordLimits).body;
}

void installSample(GameFixture& game, const SampleServer& sample, const SampleSetup& setup) {
    AppState& state = game.state;
    if (setup.launcher) {
        game.write("\\GW2WGLauncher.exe", "launcher");
    }
    state.dxMode = setup.dxMode;
    state.overseasClient = !setup.launcher;
    for (std::size_t position : setup.selected) {
        game.select({position});
    }
    fetchReleaseRecord(state, sample.source());
    SettingsStore store;
    const auto job = startInstall(state, store, setup.troubleshoot);
    ASSERT_TRUE(job);
    waitFor([&] { return job->finished(); }, "the sample install");
    // A fatal assertion leaves this function only: data.txt is then not saved, but the calling
    // test goes on.
    ASSERT_NE(game.log().find("错误数量:0\r\n"), std::string::npos) << game.log();
    game.write("\\Installcache\\data.txt", sample.record());
}

std::string withArcdpsDigest(const std::string& record, const std::string& md5) {
    nlohmann::json json = nlohmann::json::parse(record);
    // The body is a string that itself holds JSON, so it is parsed on its own and dumped back into
    // a string.
    nlohmann::json manifest = nlohmann::json::parse(json["body"].get<std::string>());
    for (auto& file : manifest["files"]) {
        if (file["id"] == 0) {
            file["md5"] = md5;
        }
    }
    json["body"] = manifest.dump();
    return json.dump();
}

std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // A folder's time moves when an entry comes or goes, so even a file made and deleted again
        // shows.
        const std::string time = std::to_string(entry.last_write_time().time_since_epoch().count());
        tree[entry.path().string()] =
            entry.is_directory() ? "folder " + time : time + " " + readFile(entry.path().string());
    }
    return tree;
}

}  // namespace tervalis::test
