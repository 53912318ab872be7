/*
 * Runs a release fetch against a local package server and compares the log, the status and the
 * release rows left in an AppState. A fetch passes through stages: the HTTP reply, the JSON
 * record, the manifest held as text in the record's body, then the asset addresses joined to rows
 * by file name. The tests break one stage at a time and check how much of the state was still
 * written. The log is matched by exact text and order, so rewording a message in the client fails
 * tests here. The last two tests call the address mapping and the record parser directly, without
 * a server.
 */
#include <gtest/gtest.h>

#include "support/log.h"
#include "support/release_edit.h"

#include <nlohmann/json.hpp>

#include "remote/release_client.h"
#include "shell/actions.h"
#include "support/package_repo.h"
#include "support/wait.h"

namespace tervalis {
namespace {

TEST(ReleaseClient, GoodFetchFillsEveryNamedRow) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    AppState state;
    fetchReleaseRecord(state, repo.source());
    EXPECT_EQ(state.fetchStatus, FetchStatus::Fine);
    // The manifest's two lines sit between the reply line and the final line because the manifest
    // is parsed as a step inside applying the record.
    EXPECT_EQ(test::logAfterConstruction(state),
              "获取api数据成功\r\n开始解析获取的插件信息数据\r\n解析插件信息数据方法完成!\r\n"
              "解析获取的api数据完成\r\n");
    const ReleaseRow& arcdps = state.release()->rows[kArcdps];
    EXPECT_EQ(arcdps.remoteFileName, "arcdps.zip");
    EXPECT_EQ(arcdps.expectedMd5.size(), 32u);
    EXPECT_GT(arcdps.expectedSize, 0);
    // The manifest gives a row its file name, and the address comes from the record's asset list,
    // so a right address here shows that the two were joined.
    EXPECT_EQ(arcdps.downloadUrl,
              repo.source().serviceUrl + "/tervalis/gw2-addons/releases/download/v1/arcdps.zip");
    EXPECT_EQ(state.release()->rows[15].remoteFileName, "peizi.zip");
    // A row that the manifest does not name must keep an empty name, and with it an empty address.
    EXPECT_EQ(state.release()->rows[kSct].remoteFileName, "");
    EXPECT_EQ(state.release()->rows[kSct].downloadUrl, "");
    EXPECT_EQ(state.release()->latestFileDate, "2026-12-01 测试版");
    EXPECT_EQ(state.release()->d912pxyMd5, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(state.gateYear, 2000);
    EXPECT_FALSE(state.dateGateActive);
    EXPECT_EQ(state.logText().find(test::kTestToken), std::string::npos);
}

TEST(ReleaseClient, FailuresAreReportedByLogAndStatus) {
    // Complete on purpose: the case that uses it breaks the record around it, so the manifest
    // cannot be the cause of that failure.
    const nlohmann::json validManifest = {{"yer", 2000}, {"mos", 0},
                                          {"days", 1},   {"fileday", "x"},
                                          {"dxmd5", ""}, {"files", nlohmann::json::array()}};
    // Takes prerelease as JSON instead of bool so that a case can pass a value of the wrong type
    // while every other member stays valid.
    auto record = [&](const nlohmann::json& prerelease, const std::string& body) {
        nlohmann::json author = {{"id", 1}};
        for (const char* key :
             {"login", "name", "avatar_url", "url", "html_url", "remark", "followers_url",
              "following_url", "gists_url", "starred_url", "subscriptions_url", "organizations_url",
              "repos_url", "events_url", "received_events_url", "type"}) {
            author[key] = "";
        }
        nlohmann::json assets = nlohmann::json::array();
        assets.push_back({{"browser_download_url", "http://127.0.0.1:9/a.zip"}, {"name", "a.zip"}});
        return nlohmann::json{{"id", 5},
                              {"tag_name", "v1"},
                              {"target_commitish", "m"},
                              {"prerelease", prerelease},
                              {"name", "n"},
                              {"body", body},
                              {"author", author},
                              {"created_at", "t"},
                              {"assets", assets}}
            .dump();
    };
    struct Case {
        std::string name;
        tools::ServerOptions options;
        std::string log;
        FetchStatus status;
        // Shows how far the fetch got: "old" means it stopped before the asset addresses were
        // applied.
        std::string urlOfRowA;
    };
    std::vector<Case> cases;
    {
        tools::ServerOptions options;
        options.fault = tools::Fault::ApiStatus;
        options.faultStatus = 404;
        cases.push_back(
            {"404", options, "获取api数据失败!连接返回代码:404\r\n", FetchStatus::BadReply, "old"});
    }
    {
        tools::ServerOptions options;
        // The server now expects a token other than the one the client sends, so the refusal comes
        // from the server's own check and not from an injected status.
        options.token = "a-different-token";
        cases.push_back({"token refused", options, "获取api数据失败!连接返回代码:401\r\n",
                         FetchStatus::BadReply, "old"});
    }
    {
        tools::ServerOptions options;
        options.fault = tools::Fault::ApiBody;
        options.faultBody = "<html>not json";
        cases.push_back({"invalid json", options, "获取api数据成功\r\n解析获取的api数据失败!\r\n",
                         FetchStatus::BadRecord, "old"});
    }
    {
        tools::ServerOptions options;
        options.fault = tools::Fault::ApiBody;
        // The string "false" instead of the boolean makes the record well-formed JSON of the wrong
        // shape, which must end as BadRecord just as unparsable text does.
        options.faultBody = record("false", validManifest.dump());
        cases.push_back({"wrong kind of member", options,
                         "获取api数据成功\r\n解析获取的api数据失败!\r\n", FetchStatus::BadRecord,
                         "old"});
    }
    {
        tools::ServerOptions options;
        options.fault = tools::Fault::ApiBody;
        // The body is valid JSON but lacks the other manifest members. Only the manifest stage
        // fails: the fetch still applies the asset addresses, so row 3 goes from "old" to the
        // a.zip address, the closing log line appears, and the status stays BadManifest.
        options.faultBody = record(false, "{\"yer\": 2022}");
        cases.push_back(
            {"bad manifest", options,
             "获取api数据成功\r\n开始解析获取的插件信息数据\r\n解析插件信息数据方法失败!\r\n"
             "解析获取的api数据完成\r\n",
             FetchStatus::BadManifest, "http://127.0.0.1:9/a.zip"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PackageRepo repo;
        repo.start(c.options);
        AppState state;
        // A row named by an earlier manifest keeps its name; asset addresses map onto it.
        test::changeRelease(state,
                            [&](Release& release) { release.rows[3].remoteFileName = "a.zip"; });
        test::changeRelease(state, [&](Release& release) { release.rows[3].downloadUrl = "old"; });
        test::changeRelease(state, [&](Release& release) { release.latestFileDate = "earlier"; });
        fetchReleaseRecord(state, repo.source());
        EXPECT_EQ(test::logAfterConstruction(state), c.log);
        EXPECT_EQ(state.fetchStatus, c.status);
        EXPECT_EQ(state.release()->rows[3].downloadUrl, c.urlOfRowA);
        // Holds in each case, the bad manifest included: a manifest that fails to parse must not
        // replace the date already shown.
        EXPECT_EQ(state.release()->latestFileDate, "earlier");
        EXPECT_EQ(state.logText().find(test::kTestToken), std::string::npos);
    }
}

// A reply came, then its body failed a limit: the fetch fails with the status
// that came. The bounds are the limits set here (1 KiB/s over 1 s, a 1 s
// deadline, a 64 KiB record); the trickle would need minutes to send the whole
// record, and the oversized and compressed records would parse if read whole.
TEST(ReleaseClient, HostileServersFailTheFetchWithTheStatusThatCame) {
    struct Case {
        std::string name;
        tools::Fault fault;
        TransferLimits limits;
    };
    const std::uint64_t cap = 64 << 10;
    // Each trickle case leaves the other time rule at 0, so only the rule it names can end the
    // transfer. The last two allow 60 seconds of slowness, which leaves the size cap to stop them.
    const std::vector<Case> cases = {
        {"one byte at a time, low-speed rule", tools::Fault::ApiTrickle, {1024, 1, 0, cap}},
        {"one byte at a time, deadline", tools::Fault::ApiTrickle, {0, 0, 1, cap}},
        {"oversized record", tools::Fault::ApiOversized, {1024, 60, 0, cap}},
        {"compressed record", tools::Fault::ApiCompressed, {1024, 60, 0, cap}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PackageRepo repo;
        repo.addStandardPackages();
        tools::ServerOptions options;
        options.fault = c.fault;
        // 8 << 20 is 8,388,608 bytes, 128 times the 65,536-byte cap.
        options.faultBytes = std::uint64_t{8} << 20;
        // One byte every 100 ms is about 10 bytes a second, far under the 1024 that the low-speed
        // rule asks for.
        options.faultIntervalMs = 100;
        repo.start(options);
        AppState state;
        fetchReleaseRecord(state, repo.source(), c.limits);
        EXPECT_EQ(test::logAfterConstruction(state), "获取api数据失败!连接返回代码:200\r\n");
        EXPECT_EQ(state.fetchStatus, FetchStatus::BadReply);
        // The repository does hold arcdps.zip, so an empty name shows that nothing from the
        // cut-off body was applied.
        EXPECT_EQ(state.release()->rows[kArcdps].remoteFileName, "");
    }
}

TEST(ReleaseClient, NoServerGivesStatusZero) {
    int port = 0;
    {
        // The repository lives only in this block. Once it is gone its port has no listener, which
        // gives an address that was valid a moment ago and now refuses connections.
        test::PackageRepo repo;
        port = repo.start().port();
    }
    AppState state;
    RemoteSource source{
        "http://127.0.0.1:" + std::to_string(port), "o", "r", test::kTestToken, "", {}};
    fetchReleaseRecord(state, source);
    // No HTTP reply arrived, so there is no code to report and the log shows 0; the status is the
    // same BadReply as for an error reply.
    EXPECT_EQ(test::logAfterConstruction(state), "获取api数据失败!连接返回代码:0\r\n");
    EXPECT_EQ(state.fetchStatus, FetchStatus::BadReply);
}

TEST(ReleaseClient, StartLogsAndClearsTheStatus) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    AppState state;
    // Stands for the result of an earlier failed fetch, which a new start must clear.
    state.fetchStatus = FetchStatus::BadReply;
    startReleaseFetch(state, repo.source());
    // Holds whether or not the fetch thread has finished, since a good fetch also ends as Fine.
    EXPECT_EQ(state.fetchStatus, FetchStatus::Fine);
    // A reader that copies what the frame would draw while the fetch thread writes.
    std::string lastDate;
    // The job returned by the start is not kept here, so the closing log line is the sign that the
    // record was applied.
    test::waitFor(
        [&] { return state.logText().find("解析获取的api数据完成") != std::string::npos; },
        "the fetch thread to apply the record", test::kWaitLimit,
        [&] {
            lastDate = state.release()->latestFileDate;
            state.release()->rows[0].downloadUrl;
        });
    // rfind with position 0 can match only at the start, so this is a prefix test. The first line
    // comes from startReleaseFetch; a direct fetchReleaseRecord does not log it.
    EXPECT_EQ(test::logAfterConstruction(state).rfind("开始获取api数据\r\n获取api数据成功\r\n", 0),
              0u);
    EXPECT_EQ(state.release()->latestFileDate, "2026-12-01 测试版");
}

TEST(ReleaseClient, AssetUrlsSkipTheArchiveAndLaterAssetsWin) {
    Release release;
    release.rows[0].remoteFileName = "arcdps.zip";
    release.rows[1].remoteFileName = "archive.zip";
    // Same file name as row 0: an asset's address goes to every row with its name, not just the
    // first.
    release.rows[2].remoteFileName = "arcdps.zip";
    quicktype::Giteejson record;
    // A null name leaves the asset's name pointer empty, as for a record that omits it.
    auto asset = [](const std::string& url, const char* name) {
        quicktype::Asset a;
        a.browser_download_url = url;
        if (name != nullptr) {
            a.name = std::make_shared<std::string>(name);
        }
        return a;
    };
    record.assets = {asset("https://h/first/arcdps.zip", "arcdps.zip"),
                     asset("https://h/archive", "archive.zip"), asset("https://h/unnamed", nullptr),
                     asset("https://h/second/arcdps.zip", "arcdps.zip")};
    // The archive is recognised by its address, not its name: row 1 is called archive.zip and
    // would otherwise match that asset.
    applyAssetUrls(release, record, "https://h/archive");
    EXPECT_EQ(release.rows[0].downloadUrl, "https://h/second/arcdps.zip");
    EXPECT_EQ(release.rows[2].downloadUrl, "https://h/second/arcdps.zip");
    EXPECT_EQ(release.rows[1].downloadUrl, "");
    // These rows have empty names. Treating the unnamed asset's name as an empty string would
    // match them all and give them its address.
    for (std::size_t i = 3; i < kPluginCount; ++i) {
        EXPECT_EQ(release.rows[i].downloadUrl, "");
    }
}

TEST(ReleaseClient, AssetNameMayBeAbsentOrNullButNothingElse) {
    // Stops just inside the assets array, so each case appends one asset and closes the text with
    // "]}".
    const std::string prefix =
        R"({"id":1,"tag_name":"v","target_commitish":"m","prerelease":false,"name":"n","body":"b",)"
        R"("author":{"id":1,"login":"","name":"","avatar_url":"","url":"","html_url":"","remark":"",)"
        R"("followers_url":"","following_url":"","gists_url":"","starred_url":"","subscriptions_url":"",)"
        R"("organizations_url":"","repos_url":"","events_url":"","received_events_url":"","type":""},)"
        R"("created_at":"t","assets":[)";
    struct Case {
        std::string asset;
        bool parses;
        bool named;
    };
    const std::vector<Case> cases = {
        {R"({"browser_download_url":"u","name":"a.zip"})", true, true},
        {R"({"browser_download_url":"u"})", true, false},
        {R"({"browser_download_url":"u","name":null})", true, false},
        {R"({"browser_download_url":"u","name":5})", false, false},
        {R"({"name":"a.zip"})", false, false},
    };
    for (const Case& c : cases) {
        const auto record = parseReleaseRecord(prefix + c.asset + "]}");
        // ASSERT rather than EXPECT: a wrong parse result ends the test before the record is
        // looked into.
        ASSERT_EQ(record.has_value(), c.parses) << c.asset;
        if (record) {
            EXPECT_EQ(record->assets.at(0).name != nullptr, c.named) << c.asset;
        }
    }
    // A release with no assets is still a valid record.
    EXPECT_TRUE(parseReleaseRecord(prefix + "]}").has_value());
    // The first text lacks its closing brace; the second is valid JSON but an array where an
    // object is needed. Both give an empty result, not an exception.
    EXPECT_FALSE(parseReleaseRecord(prefix + "]").has_value());
    EXPECT_FALSE(parseReleaseRecord("[]").has_value());
}

}  // namespace
}  // namespace tervalis
