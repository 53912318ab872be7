/*
 * Runs the downloader against a package server that the test starts, and checks what it reports,
 * logs and leaves in the cache folder. A test adds packages and index lines to the repo, starts
 * it, and fetches the release record into the game's state; edits to release rows come after that
 * fetch, so that they apply to the record being downloaded. downloadAll then takes the selected
 * rows, while downloadOne takes a single row and returns its byte count and digests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "platform/platform.h"
#include "platform/sha256.h"
#include "remote/download_manager.h"
#include "remote/release_client.h"
#include "state/md5.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/md5_twins.h"
#include "support/package_repo.h"
#include "support/release_edit.h"
#include "support/wait.h"

namespace tervalis {
namespace {

TEST(DownloadManager, RefusedManifestNameIsNeverJoinedIntoAPath) {
    test::GameFixture game;
    test::PackageRepo repo;
    repo.addZip(0, "arcdps.zip", {{"d3d9.dll", "arcdps"}});
    // Taken from the cache folder this name climbs two levels: Installcache/../../escape.zip is
    // escape.zip beside the game folder, the place checked below.
    repo.addIndexLine("97 ../../escape.zip");
    repo.start();
    fetchReleaseRecord(game.state, repo.source());
    EXPECT_NE(game.log().find("WG专用调用文件的文件名无效,已忽略:../../escape.zip"),
              std::string::npos);
    EXPECT_EQ(game.state.release()->rows[kLauncherD3d9].remoteFileName, "");
    game.select({kLauncherD3d9});
    const DownloadResult result = downloadAll(game.state, *game.state.release());
    // A selected row without a file name counts as an error; it is not passed over in silence.
    EXPECT_EQ(result.failedRows, std::vector<std::size_t>{kLauncherD3d9});
    EXPECT_NE(game.log().find("项目数量:1错误数量:1"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(game.dir.path()).parent_path() /
                                         "escape.zip"));
    EXPECT_TRUE(game.exists("\\Installcache"));
}

// A fresh file's digest is taken as it is written. What lies on the disk at the
// verdict must still be those bytes with the manifest's digest; the pause before
// the verdict is where something else may have changed the file.
TEST(DownloadManager, FreshFileIsJudgedByWhatTheTransferWroteAndWhatIsLeft) {
    namespace fs = std::filesystem;
    struct Case {
        std::string name;
        std::string expectedMd5;  // empty: the manifest's own
        std::function<void(const std::string& path)> duringPause;
        bool kept;
    };
    // The second case changes only the expected digest, so the file itself is whole. The last two
    // keep the manifest's digest and change the file, which a digest taken during the transfer
    // alone would not notice.
    const std::vector<Case> cases = {
        {"left as written", "", [](const std::string&) {}, true},
        {"whole body with another digest", "0123456789abcdef0123456789abcdef",
         [](const std::string&) {}, false},
        {"cut short after the transfer", "",
         [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }, false},
        {"removed after the transfer", "", [](const std::string& path) { fs::remove(path); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        test::PackageRepo repo;
        repo.addZip(0, "arcdps.zip", {{"d3d9.dll", std::string(4096, 'a')}});
        repo.start();
        fetchReleaseRecord(game.state, repo.source());
        PluginEntry& row = game.state.plugins[kArcdps];
        if (!c.expectedMd5.empty()) {
            test::changeRelease(game.state, [&](Release& release) {
                release.rows[kArcdps].expectedMd5 = c.expectedMd5;
            });
        }
        game.select({kArcdps});
        const std::string path = game.path("\\Installcache\\arcdps.zip");
        int verdictPauses = 0;
        // Stands in for the real pause, so the change happens at a known point and not by a race.
        // The hook refers to this round's path, counter and case, so a round installs its own
        // before it downloads.
        platform::setPauseFunction([&](int milliseconds) {
            if (milliseconds == 1000) {
                ++verdictPauses;
                c.duringPause(path);
            }
        });
        const DownloadResult result = downloadAll(game.state, *game.state.release());
        // Proves that the hook ran: without this pause the file would stay unchanged and the last
        // two cases would test nothing.
        EXPECT_EQ(verdictPauses, 1);
        const std::string log = game.log();
        // The transfer is reported as finished even in the failing cases, since the verdict comes
        // after it.
        EXPECT_NE(log.find("ARCDPS插件文件未发现开始下载文件\r\nARCDPS插件下载完成\r\n"),
                  std::string::npos);
        // Both sides are bools: the mismatch line must be missing exactly when the file is kept,
        // and a removed file gets the same line as a wrong one.
        EXPECT_EQ(log.find("ARCDPS插件的文件MD5校验不一致请重新下载!\r\n") == std::string::npos,
                  c.kept);
        EXPECT_EQ(result.failedRows.empty(), c.kept);
        EXPECT_EQ(row.downloadFailed, !c.kept);
        EXPECT_EQ(game.exists("\\Installcache\\arcdps.zip"), c.kept);
        if (c.kept) {
            EXPECT_TRUE(
                md5Matches(path, releaseRow(game.state, *game.state.release(), row).expectedMd5));
        }
    }
}

// The body passes through the hashing threads' ring several times over; the
// SHA-256 is taken only for a row that names one.
TEST(DownloadManager, PackageLargerThanTheHashingRingKeepsItsDigests) {
    // 9 MiB and 3 bytes, 9437187 in all: the last 3 bytes do not fill a 64-byte block of MD5 or
    // SHA-256, so a lost or repeated tail would show in the digests.
    const std::string body = test::noiseBytes((std::size_t{9} << 20) + 3);
    Md5 md5;
    md5.update(body.data(), body.size());
    const std::string wholeMd5 = md5Text(md5.finish());
    platform::Sha256 sha256;
    sha256.update(body.data(), body.size());
    const std::string wholeSha256 = platform::sha256Text(sha256.finish());
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "SHA-256 named" : "no SHA-256");
        test::GameFixture game;
        test::PackageRepo repo;
        repo.addBytes(0, "arcdps.zip", body);
        repo.start();
        fetchReleaseRecord(game.state, repo.source());
        if (named) {
            test::changeRelease(game.state, [&](Release& release) {
                release.rows[kArcdps].expectedSha256 = wholeSha256;
            });
        }
        PluginEntry& row = game.state.plugins[kArcdps];
        const DownloadedFile file =
            downloadOne(game.state, game.state.release()->rows[kArcdps], row);
        EXPECT_TRUE(file.complete);
        EXPECT_EQ(file.bytes, body.size());
        EXPECT_EQ(file.md5, wholeMd5);
        EXPECT_EQ(file.md5, releaseRow(game.state, *game.state.release(), row).expectedMd5);
        // An empty text means that no SHA-256 was taken, not that one failed to match.
        EXPECT_EQ(file.sha256, named ? wholeSha256 : "");
    }
}

// Two packages of one MD5, each an MD5 twin of the other, swapped between
// their rows: in the cache, or by addresses that lead each row to the other's
// file. By MD5 alone each passes for the other; a manifest that names their
// SHA-256s tells them apart: cached ones are deleted and fetched anew, fetched
// ones fail and are removed.
TEST(DownloadManager, PackagesOfOneMd5SwappedBetweenRowsAreToldApartBySha256) {
    using Lines = std::function<std::string(const std::string& name, const std::string& path)>;
    struct Case {
        std::string name;
        bool sha256;
        bool inCache;  // else the addresses
        Lines lines;
        int errors;
        int downloads;
    };
    const Lines missing = [](const std::string& name, const std::string&) {
        return name + "文件未发现开始下载文件\r\n" + name + "下载完成\r\n";
    };
    // With MD5 alone the swap goes unnoticed: cached files are used without a request or a log
    // line, and fetched ones pass. With SHA-256 the cached pair costs two downloads but no error,
    // as the addresses are right; with swapped addresses the downloads themselves bring the wrong
    // bytes, so both rows end as errors.
    const std::vector<Case> cases = {
        {"in the cache, MD5 alone", false, true,
         [](const std::string&, const std::string&) { return ""; }, 0, 0},
        {"in the cache", true, true,
         [](const std::string& name, const std::string& path) {
             return name + "文件SHA-256不一致,删除文件\r\n删除" + path + "成功\r\n" + name +
                    "下载完成\r\n";
         },
         0, 2},
        {"by address, MD5 alone", false, false, missing, 0, 2},
        {"by address", true, false,
         [&](const std::string& name, const std::string& path) {
             return missing(name, path) + name + "的文件SHA-256校验不一致请重新下载!\r\n";
         },
         2, 2},
    };
    const auto [first, second] = test::md5Twins();
    const std::vector<std::pair<std::size_t, std::string>> rows = {{kArcdps, "arcdps.zip"},
                                                                   {6, "sytool.zip"}};
    // MD5 carries on from the state the twins share, so the same ending on both keeps their MD5s
    // equal while the bytes differ.
    const std::vector<std::string> bytes = {first + "package", second + "package"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        test::PackageRepo repo;
        repo.addBytes(0, rows[0].second, bytes[0]);
        repo.addBytes(6, rows[1].second, bytes[1]);
        if (c.sha256) {
            repo.addIndexLine("sha256");
        }
        const tools::PackageServer& server = repo.start();
        fetchReleaseRecord(game.state, repo.source());
        if (c.inCache) {
            // Crossed on purpose: the first row's file name holds the second row's bytes, and the
            // other way round.
            game.write("\\Installcache\\" + rows[0].second, bytes[1]);
            game.write("\\Installcache\\" + rows[1].second, bytes[0]);
        } else {
            test::changeRelease(game.state, [](Release& release) {
                // Only the addresses change places; file names and expected digests stay with
                // their rows.
                std::swap(release.rows[kArcdps].downloadUrl, release.rows[6].downloadUrl);
            });
        }
        game.select({kArcdps, 6});
        // Marks the end of the log so far, so that the exact comparison below covers the download
        // run alone.
        const std::size_t fetched = game.log().size();
        const DownloadResult result = downloadAll(game.state, *game.state.release());
        std::string expected;
        // The lines are joined in row order, so the comparison also fails if the lines of the two
        // downloads mix.
        for (const auto& [position, file] : rows) {
            expected += c.lines(game.state.plugins[position].displayName,
                                game.path("\\Installcache\\" + file));
        }
        EXPECT_EQ(game.log().substr(fetched),
                  expected + "项目数量:2错误数量:" + std::to_string(c.errors) + "\r\n" +
                      (c.errors == 0 ? "全部下载完成!开始安装进程!\r\n"
                                     : "下载过程中有错误项目!请重试!\r\n"));
        EXPECT_EQ(result.errors(), c.errors);
        EXPECT_EQ(server.downloadRequests(), c.downloads);
    }
}

// A stop ends a transfer that has stalled after filling the ring; the download
// returns, its hashing thread ended, with the file incomplete.
TEST(DownloadManager, StopDuringAStalledTransferEndsTheDownload) {
    test::GameFixture game;
    test::PackageRepo repo;
    const std::string body = test::noiseBytes(std::size_t{10} << 20);
    repo.addBytes(0, "arcdps.zip", body);
    tools::ServerOptions options;
    // The server stops sending after half the body, so the transfer cannot complete by itself.
    options.fault = tools::Fault::DownloadStall;
    repo.start(options);
    fetchReleaseRecord(game.state, repo.source());
    PluginEntry& row = game.state.plugins[kArcdps];
    DownloadLimits limits;
    limits.transfer = {0, 0, 0, 0};
    StopToken stop;
    DownloadedFile file;
    // Held in a local until after the join, because the thread reads its row through it.
    const auto release = game.state.release();
    std::thread transfer(
        [&] { file = downloadOne(game.state, release->rows[kArcdps], row, limits, stop); });
    // Stopping earlier would make the byte count below depend on timing. At one half, 5242880 of
    // 10485760 bytes, the server has sent all it will.
    test::waitFor([&] { return row.progress >= 0.5f; }, "half the package to arrive");
    stop.request();
    transfer.join();
    EXPECT_FALSE(file.complete);
    EXPECT_EQ(file.bytes, body.size() / 2);
    // No digest is given out for a partial body, so it cannot pass for the package's.
    EXPECT_EQ(file.md5, "");
}

}  // namespace
}  // namespace tervalis
