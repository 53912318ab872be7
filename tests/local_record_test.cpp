/*
 * Checks that a release record read from data.txt in the game folder's Installcache fills the rows
 * as a record fetched over HTTP does. A local package server is started first and savedRecord
 * takes its raw reply body; the tests write that text, whole or altered, into a temporary game
 * folder. loadLocalReleaseRecord finds it through state.gameDir, so the folder must be set, and
 * the file written where one is wanted, before the call. Results are read back from fetchStatus,
 * the log text and the release rows.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "install/file_ops.h"
#include "remote/download_manager.h"
#include "remote/http_client.h"
#include "remote/local_record.h"
#include "remote/release_client.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/package_repo.h"

namespace tervalis {
namespace {

// The record a player saves from the browser, fetched here from the local server.
std::string savedRecord(const test::PackageRepo& repo) {
    // The body is returned unparsed, so a caller can alter its text before saving it. The repo
    // must be started already, because the request goes to its server.
    HttpClient client;
    return client.get(releaseRequestUrl(repo.source()), "Accept: */*", kReleaseRecordLimits).body;
}

TEST(LocalRecord, SavedRecordLoadsLikeAFetchWithOrWithoutBom) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    const std::string record = savedRecord(repo);
    AppState fetched;
    fetchReleaseRecord(fetched, repo.source());
    // Without these two checks the row comparisons below could pass by matching empty strings with
    // empty strings.
    ASSERT_FALSE(fetched.release()->rows[kArcdps].remoteFileName.empty());
    ASSERT_FALSE(fetched.release()->rows[kArcdps].downloadUrl.empty());
    // The second prefix is the UTF-8 byte order mark, which some editors put before the text. It
    // is no part of the JSON, so the load has to get past it.
    for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF")}) {
        test::TempDir game;
        AppState state;
        state.gameDir = game.path();
        test::writeFile(game / "\\Installcache\\data.txt", prefix + record);
        // Starts from a failure, so that Fine afterwards shows the load set the status itself.
        state.fetchStatus = FetchStatus::BadReply;
        loadLocalReleaseRecord(state, repo.source());
        EXPECT_EQ(state.fetchStatus, FetchStatus::Fine);
        for (std::size_t i = 0; i < kPluginCount; ++i) {
            const ReleaseRow& row = state.release()->rows[i];
            const ReleaseRow& expected = fetched.release()->rows[i];
            EXPECT_EQ(row.remoteFileName, expected.remoteFileName);
            EXPECT_EQ(row.expectedMd5, expected.expectedMd5);
            EXPECT_EQ(row.expectedSize, expected.expectedSize);
            EXPECT_EQ(row.downloadUrl, expected.downloadUrl);
        }
        // The comparison is exact: the first line is there from constructing the state, and the
        // other three must follow once each, in this order.
        EXPECT_EQ(state.logText(),
                  "插件数据初始化完成\r\n开始解析获取的插件信息数据\r\n"
                  "解析插件信息数据方法完成!\r\n解析获取的api数据完成\r\n");
    }
}

// A missing file and an unsuitable one both end in BadRecord, and the log tells them apart: the
// first names the path that could not be read, the second reports a parse failure.
TEST(LocalRecord, MissingOrWrongFilesKeepTheRecoveryActions) {
    test::TempDir game;
    AppState state;
    state.gameDir = game.path();
    loadLocalReleaseRecord(state, RemoteSource{});
    EXPECT_EQ(state.fetchStatus, FetchStatus::BadRecord);
    const std::string path = game / "\\Installcache\\data.txt";
    EXPECT_EQ(state.logText(), "插件数据初始化完成\r\n" + path + "\r\n读取文件失败!\r\n");

    // Only the manifest pasted, not the whole record.
    AppState pasted;
    pasted.gameDir = game.path();
    // The text is valid JSON, so the refusal comes from its not having the shape of the outer
    // record, not from a syntax error.
    test::writeFile(path, R"({"yer":2000,"mos":0,"days":1,"fileday":"x","dxmd5":"","files":[]})");
    loadLocalReleaseRecord(pasted, RemoteSource{});
    EXPECT_EQ(pasted.fetchStatus, FetchStatus::BadRecord);
    EXPECT_EQ(pasted.logText(), "插件数据初始化完成\r\n解析获取的api数据失败!\r\n");
}

TEST(LocalRecord, BadManifestStillEndsWithStatusZero) {
    test::PackageRepo repo;
    tools::ServerOptions options;
    repo.start(options);
    std::string record = savedRecord(repo);
    // The 8 characters replaced run up to and include the opening quote of the value, so "oops"
    // lands at the front of the manifest text. The outer record stays valid JSON while the
    // manifest held inside it no longer parses.
    const auto body = record.find("\"body\":\"");
    record.replace(body, 8, "\"body\":\"oops");
    test::TempDir game;
    AppState state;
    state.gameDir = game.path();
    test::writeFile(game / "\\Installcache\\data.txt", record);
    loadLocalReleaseRecord(state, repo.source());
    // One search string spans both lines, so the manifest failure must be followed directly by the
    // line that closes the record.
    EXPECT_NE(state.logText().find("解析插件信息数据方法失败!\r\n解析获取的api数据完成\r\n"),
              std::string::npos);
    EXPECT_EQ(state.fetchStatus, FetchStatus::Fine);
}

// One table of records, taken by both routes: the same rows are applied, and
// each route ends with its own status (a saved record that parsed ends fine
// even when its manifest did not).
TEST(LocalRecord, BothRoutesApplyTheSameRecordsTheirOwnWay) {
    test::PackageRepo source;
    source.addStandardPackages();
    source.start();
    const std::string good = savedRecord(source);
    std::string badManifest = good;
    badManifest.replace(badManifest.find("\"body\":\""), 8, "\"body\":\"oops");
    nlohmann::json withoutDate = nlohmann::json::parse(good);
    // The result is still well-formed JSON with its manifest intact; only a member of the outer
    // record is gone, which fails both routes before any row is filled.
    withoutDate.erase("created_at");
    struct Case {
        std::string name;
        std::string record;
        FetchStatus fetched;
        FetchStatus saved;
        // Keeps the row comparison honest: two routes that both left the rows empty would also
        // agree.
        bool rowsFilled;
    };
    const std::vector<Case> cases = {
        {"good", good, FetchStatus::Fine, FetchStatus::Fine, true},
        {"bad manifest", badManifest, FetchStatus::BadManifest, FetchStatus::Fine, false},
        {"missing member", withoutDate.dump(), FetchStatus::BadRecord, FetchStatus::BadRecord,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PackageRepo repo;
        tools::ServerOptions options;
        // The server answers the API request with the record under test, so the fetch parses the
        // same text that the other route reads from disk.
        options.fault = tools::Fault::ApiBody;
        options.faultBody = c.record;
        repo.start(options);
        AppState fetched;
        EXPECT_EQ(fetchReleaseRecord(fetched, repo.source()).status, c.fetched);

        test::TempDir game;
        AppState saved;
        saved.gameDir = game.path();
        test::writeFile(game / "\\Installcache\\data.txt", c.record);
        loadLocalReleaseRecord(saved, source.source());
        EXPECT_EQ(saved.fetchStatus, c.saved);

        for (std::size_t i = 0; i < kPluginCount; ++i) {
            const ReleaseRow& row = saved.release()->rows[i];
            const ReleaseRow& expected = fetched.release()->rows[i];
            EXPECT_EQ(row.remoteFileName, expected.remoteFileName);
            EXPECT_EQ(row.downloadUrl, expected.downloadUrl);
        }
        EXPECT_EQ(!saved.release()->rows[kArcdps].remoteFileName.empty(), c.rowsFilled);
    }
}

// A record whose manifest names the tool's own files: the rows do not take the
// names, and a download run neither deletes nor replaces those files.
TEST(LocalRecord, PackagesCannotTakeTheNamesOfTheToolsOwnFiles) {
    test::PackageRepo repo;
    repo.addBytes(0, "install.ini", "served");
    repo.addBytes(1, "data.txt", "served");
    tools::PackageServer& server = repo.start();
    const std::string record = savedRecord(repo);
    test::GameFixture game;
    // The record is both the input of the load and one of the two files that must survive the
    // download.
    game.write("\\Installcache\\data.txt", record);
    game.write("\\Installcache\\install.ini", "[general]\r\n");
    loadLocalReleaseRecord(game.state, repo.source());
    EXPECT_EQ(game.state.release()->rows[0].remoteFileName, "");
    EXPECT_EQ(game.state.release()->rows[1].remoteFileName, "");
    EXPECT_NE(game.log().find("的文件名无效,已忽略:install.ini\r\n"), std::string::npos);
    EXPECT_NE(game.log().find("的文件名无效,已忽略:data.txt\r\n"), std::string::npos);

    // A third row no manifest named keeps the run from starting an install either way.
    game.select({0, 1, 2});
    game.state.busy = true;
    downloadAll(game.state, *game.state.release());
    // Both files differ from the packages' content, "served", so an overwrite would show here as
    // well as a deletion.
    EXPECT_EQ(game.read("\\Installcache\\data.txt"), record);
    EXPECT_EQ(game.read("\\Installcache\\install.ini"), "[general]\r\n");
    EXPECT_EQ(server.downloadRequests(), 0);
}

}  // namespace
}  // namespace tervalis
