#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

#include "platform/platform.h"
#include "remote/release_client.h"
#include "shell/actions.h"
#include "shell/addon_switch.h"
#include "shell/install_flow.h"
#include "shell/recovery.h"
#include "state/game_folder_lock.h"
#include "state/game_record.h"
#include "state/md5.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/md5_twins.h"
#include "support/package_repo.h"
#include "support/pe_builder.h"
#include "support/release_edit.h"
#include "support/system.h"
#include "support/wait.h"

namespace tervalis {
namespace {

// A game folder, a package server, and a fetched release record, with the
// standard selection: arcdps, two extensions, the wrapper and the configuration.
// `prepare` changes the repository before it is served.
class FlowRun {
  public:
    explicit FlowRun(tools::ServerOptions options = {},
                     const std::function<void(test::PackageRepo&)>& prepare = {}) {
        repo.addStandardPackages();
        if (prepare) {
            prepare(repo);
        }
        server = &repo.start(options);
        fetchReleaseRecord(game.state, repo.source());
        game.select({kArcdps, 6, 7, kWrapper, 15});
    }

    void cache(const std::string& name) {
        std::filesystem::copy_file(repo.folder() + "/" + name,
                                   game.path("\\Installcache\\" + name));
    }

    // Starts the run as the install button does, then reads the state the way
    // the frame loop does until the job ends.
    InstallFlowResult runToCompletion(const DownloadLimits& limits = {},
                                      bool troubleshoot = false) {
        AppState& state = game.state;
        InstallFlowOptions options;
        options.limits = limits;
        options.faults = faults;
        const auto job = startInstall(state, store, troubleshoot, options);
        if (!job) {
            ADD_FAILURE() << "the install did not start";
            return {};
        }
        std::size_t seen = 0;
        float drawn = 0;
        test::waitFor([&] { return job->finished(); }, "the install job to end", test::kWaitLimit,
                      [&] {
                          seen += state.logFrom(seen).size();
                          for (const PluginEntry& row : state.plugins) {
                              drawn += row.progress;
                              releaseRow(state, *state.release(), row).downloadUrl;
                          }
                          drawn += state.progressDone / std::max(1.0f, state.progressTotal.load());
                      });
        EXPECT_FALSE(state.busy);
        return job->wait();
    }

    test::GameFixture game;
    SettingsStore store;
    test::PackageRepo repo;
    tools::PackageServer* server = nullptr;
    JobFaults faults;
};

// The manifest names each file's SHA-256 too.
void withSha256(test::PackageRepo& repo) {
    repo.addIndexLine("sha256");
}

std::optional<platform::FileIdentity> identityOf(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    auto identity = platform::fileIdentity(file);
    std::fclose(file);
    return identity;
}

TEST(InstallFlow, CachedFilesAreKeptAndTheInstallStarts) {
    FlowRun run;
    for (const char* name :
         {"arcdps.zip", "sytool.zip", "mounttool.zip", "wrapper.zip", "peizi.zip"}) {
        run.cache(name);
    }
    run.runToCompletion();
    const std::string log = run.game.log();
    EXPECT_EQ(run.server->downloadRequests(), 0);
    EXPECT_EQ(log.find("下载完成\r\n"), std::string::npos);
    EXPECT_NE(log.find("项目数量:5错误数量:0\r\n全部下载完成!开始安装进程!\r\n开始清理文件\r\n"),
              std::string::npos);
    EXPECT_EQ(run.game.lastDialog().caption, "安装完成!");
    EXPECT_EQ(run.game.read("\\addons\\arcdps\\gw2addon_arcdps.dll"), "arcdps");
    EXPECT_EQ(run.game.state.progressTotal, 12.0f);
    EXPECT_EQ(run.game.state.progressDone, 12.0f);
    EXPECT_TRUE(run.game.state.plugins[kArcdps].downloadDone);
}

// The add-ons then fit the game as it is: an install that ended without a
// failed item records Gw2-64.exe, whose notice then ends; one with a failed
// item leaves the record as it was.
TEST(InstallFlow, OnlyAnInstallWithoutFailuresRecordsTheGame) {
    for (const bool itemFails : {false, true}) {
        SCOPED_TRACE(itemFails ? "an item failed" : "every item went in");
        FlowRun run;
        run.game.write("\\Gw2-64.exe", test::peWithProductVersion("1.0.100.0"));
        if (itemFails) {
            // Other bytes under the checked package's name: arcdps is refused.
            run.faults.atStep = [&run](const std::string& step) {
                if (step == "install") {
                    test::writeZip(run.game.path("\\Installcache\\arcdps.zip"),
                                   {{"d3d9.dll", "forged"}});
                }
            };
        }
        EXPECT_EQ(run.runToCompletion().succeeded(), !itemFails);
        const auto recorded = readGameRecord(run.game.state.gameDir);
        if (itemFails) {
            EXPECT_FALSE(recorded);
            continue;
        }
        ASSERT_TRUE(recorded);
        EXPECT_EQ(recorded->version, "1.0.100.0");
        EXPECT_EQ(recorded, readGameFileStamp(run.game.state.gameDir));
    }
}

TEST(InstallFlow, MissingAndDamagedFilesAreFetchedAndChecked) {
    FlowRun run;
    run.cache("peizi.zip");
    run.game.write("\\Installcache\\arcdps.zip", "an older package");
    run.runToCompletion();
    const std::string log = run.game.log();
    EXPECT_EQ(run.server->downloadRequests(), 4);
    EXPECT_NE(
        log.find("ARCDPS插件文件MD5不一致,删除文件\r\n删除" +
                 run.game.path("\\Installcache\\arcdps.zip") + "成功\r\nARCDPS插件下载完成\r\n"),
        std::string::npos);
    EXPECT_NE(log.find("神油工具插件文件未发现开始下载文件\r\n神油工具插件下载完成\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("项目数量:5错误数量:0\r\n"), std::string::npos);
    for (std::size_t position : {kArcdps, std::size_t{6}, std::size_t{7}, kWrapper}) {
        const PluginEntry& row = run.game.state.plugins[position];
        EXPECT_TRUE(md5Matches(
            run.game.path(
                "\\Installcache\\" +
                releaseRow(run.game.state, *run.game.state.release(), row).remoteFileName),
            releaseRow(run.game.state, *run.game.state.release(), row).expectedMd5));
        EXPECT_EQ(row.progress, 1.0f);
        EXPECT_FALSE(row.downloadFailed);
    }
    const auto pauses = run.game.pauses.pauses();
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 1000), 4 + 1);
    EXPECT_EQ(run.game.lastDialog().caption, "安装完成!");
}

// The folder as the player and the game see it, and the switch folder: what an
// undo or a put-back must bring back byte for byte.
std::map<std::string, std::string> playerView(const test::GameFixture& game) {
    auto files = test::folderContents(game.dir.path());
    const std::string waiting = std::string("Installcache") + platform::kSeparator + "switched-off";
    for (auto it = files.begin(); it != files.end();) {
        const bool cache = it->first.rfind("Installcache", 0) == 0;
        it = cache && it->first.rfind(waiting, 0) != 0 ? files.erase(it) : std::next(it);
    }
    return files;
}

SwitchOutcomeKind switchOff(test::GameFixture& game) {
    auto job = startAddonSwitch(game.state, false);
    if (!job || !test::waitFor([&] { return job->finished(); }, "the switch")) {
        return SwitchOutcomeKind::Refused;
    }
    return job->wait();
}

// Switched off, an install updates and switches on in one run, which the undo
// takes back to switched off; one that fails an item is put back whole, the
// folder switched off as before and the box saying so.
TEST(InstallFlow, WhileSwitchedOffItSwitchesOnOrIsPutBackWhole) {
    for (const bool itemFails : {false, true}) {
        SCOPED_TRACE(itemFails ? "an item failed" : "every item went in");
        FlowRun run;
        ASSERT_TRUE(run.runToCompletion().succeeded());
        ASSERT_EQ(switchOff(run.game), SwitchOutcomeKind::Done);
        run.game.write("\\Gw2-64.exe", "the game, updated");
        const auto switchedOff = playerView(run.game);
        if (itemFails) {
            run.faults.atStep = [&run](const std::string& step) {
                if (step == "install") {
                    test::writeZip(run.game.path("\\Installcache\\arcdps.zip"),
                                   {{"d3d9.dll", "forged"}});
                }
            };
        }
        const InstallFlowResult result = run.runToCompletion();
        ASSERT_TRUE(result.install);
        EXPECT_NE(run.game.log().find("插件已停用:将更新插件并重新启用\r\n"), std::string::npos);
        if (itemFails) {
            EXPECT_TRUE(result.putBack);
            EXPECT_FALSE(result.succeeded());
            EXPECT_EQ(playerView(run.game), switchedOff);
            EXPECT_TRUE(addonsSwitchedOff(run.game.state));
            EXPECT_NE(run.game.lastDialog().text.find("插件仍然停用"), std::string::npos)
                << run.game.lastDialog().text;
            EXPECT_NE(readGameRecord(run.game.state.gameDir),
                      readGameFileStamp(run.game.state.gameDir));
            continue;
        }
        EXPECT_TRUE(result.succeeded());
        EXPECT_FALSE(addonsSwitchedOff(run.game.state));
        EXPECT_EQ(run.game.read("\\bin64\\d3d9.dll"), "loader-d3d9");
        EXPECT_EQ(run.game.lastDialog().caption, "安装完成!");
        EXPECT_EQ(readGameRecord(run.game.state.gameDir),
                  readGameFileStamp(run.game.state.gameDir));
        EXPECT_EQ(undoLastRun(run.game.state, {}).outcome, UndoOutcome::Done);
        EXPECT_EQ(playerView(run.game), switchedOff);
        EXPECT_TRUE(addonsSwitchedOff(run.game.state));
    }
}

// Switched off, an uninstall removes the waiting files too; its undo brings
// the folder back switched off.
TEST(InstallFlow, WhileSwitchedOffAnUninstallRemovesTheWaitingFiles) {
    FlowRun run;
    ASSERT_TRUE(run.runToCompletion().succeeded());
    ASSERT_EQ(switchOff(run.game), SwitchOutcomeKind::Done);
    const auto switchedOff = playerView(run.game);
    const auto job = startUninstall(run.game.state);
    ASSERT_TRUE(job);
    ASSERT_TRUE(test::waitFor([&] { return job->finished(); }, "the uninstall"));
    EXPECT_FALSE(job->wait().error);
    EXPECT_FALSE(addonsSwitchedOff(run.game.state));
    EXPECT_FALSE(run.game.exists("\\bin64\\d3d9.dll"));
    EXPECT_EQ(undoLastRun(run.game.state, {}).outcome, UndoOutcome::Done);
    EXPECT_EQ(playerView(run.game), switchedOff);
}

// Between the download run's check and the install another program puts other
// bytes under the package's name, of the same size and with its write time set
// back, so that only the file ID (a file renamed over it) or the change time (a
// file written over in place) tell. Such a package is refused by name and
// nothing of it is installed; one whose bytes are the same installs.
TEST(InstallFlow, PackageChangedAfterItsCheckIsNotInstalled) {
    struct Case {
        std::string name;
        bool cached;
        bool inPlace;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"downloaded, then another file renamed over it", false, false, "forged"},
        {"found in the cache, then another file renamed over it", true, false, "forged"},
        {"downloaded, then written over in place", false, true, "forged"},
        {"found in the cache, then written over with the same bytes", true, true, "arcdps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowRun run;
        if (c.cached) {
            run.cache("arcdps.zip");
        }
        const std::string package = run.game.path("\\Installcache\\arcdps.zip");
        const std::string other = run.game.path("\\other.zip");
        test::writeZip(other, {{"d3d9.dll", c.content}});
        std::optional<platform::FileIdentity> before;
        run.faults.atStep = [&](const std::string& step) {
            if (step != "install") {
                return;
            }
            before = identityOf(package);
            ASSERT_TRUE(test::copyWriteTime(package, other));
            if (c.inPlace) {
                const auto bytes = platform::readWholeFile(other, 1 << 20);
                ASSERT_TRUE(bytes);
                std::FILE* file = std::fopen(package.c_str(), "r+b");
                ASSERT_NE(file, nullptr);
                std::fwrite(bytes->data(), 1, bytes->size(), file);
                std::fclose(file);
                ASSERT_TRUE(test::copyWriteTime(other, package));
            } else {
                ASSERT_TRUE(platform::renameReplace(other, package));
            }
        };
        const InstallFlowResult result = run.runToCompletion();
        const auto after = identityOf(package);
        ASSERT_TRUE(before && after);
        EXPECT_EQ(after->size, before->size);
        EXPECT_EQ(after->lastWrite, before->lastWrite);
        EXPECT_EQ(after->fileId == before->fileId, c.inPlace);
        const std::string log = run.game.log();
        const std::string refused = "ARCDPS插件的文件MD5校验不一致请重新下载!\r\n";
        ASSERT_TRUE(result.install);
        if (c.content == "arcdps") {
            EXPECT_EQ(log.find(refused), std::string::npos);
            EXPECT_TRUE(result.succeeded());
            EXPECT_EQ(run.game.read("\\addons\\arcdps\\gw2addon_arcdps.dll"), "arcdps");
            continue;
        }
        EXPECT_NE(log.find(refused + "ARCDPS插件压缩文件解压失败!\r\n"), std::string::npos);
        EXPECT_NE(log.find("ARCDPS插件安装失败!请重试\r\n"), std::string::npos);
        EXPECT_EQ(result.install->failedCount(), 1);
        EXPECT_EQ(run.game.lastDialog().caption, "安装失败!");
        EXPECT_FALSE(run.game.exists("\\addons\\arcdps\\gw2addon_arcdps.dll"));
        EXPECT_FALSE(run.game.exists("\\addons\\arcdps\\d3d9.dll"));
        // The other items of the run were left as they were and went in.
        EXPECT_EQ(run.game.read("\\addons\\arcdps\\d3d9_arcdps_MountTool.dll"), "ext-7");
    }
}

// A manifest that names every file's SHA-256 changes nothing the player sees
// while the files meet it: a cached file kept, one of another MD5 deleted,
// downloads, the install, every line the same.
TEST(InstallFlow, Sha256ThatEveryFileMeetsLeavesTheLogAsWithout) {
    std::vector<std::string> logs;
    for (bool sha256 : {false, true}) {
        SCOPED_TRACE(sha256);
        FlowRun run({}, sha256 ? withSha256 : nullptr);
        run.cache("peizi.zip");
        run.game.write("\\Installcache\\arcdps.zip", "an older package");
        const InstallFlowResult result = run.runToCompletion();
        EXPECT_TRUE(result.succeeded());
        std::string log = run.game.log();
        const std::string game = run.game.dir.path();
        for (std::size_t at = log.find(game); at != std::string::npos; at = log.find(game, at)) {
            log.replace(at, game.size(), "GAME");
        }
        logs.push_back(log);
    }
    EXPECT_NE(logs[0].find("ARCDPS插件文件MD5不一致,删除文件\r\n"), std::string::npos);
    EXPECT_EQ(logs[0], logs[1]);
}

// A SHA-256 the file does not have fails its row however right its MD5: a
// fresh download is refused and removed, a cached file is deleted and fetched
// again first. The other rows meet theirs and pass; nothing is installed.
TEST(InstallFlow, WrongSha256FailsItsRowOnly) {
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "fresh");
        tools::ServerOptions options;
        options.fault = tools::Fault::WrongSha256;
        options.faultFile = "arcdps.zip";
        FlowRun run(options, withSha256);
        if (cached) {
            run.cache("arcdps.zip");
        }
        const InstallFlowResult result = run.runToCompletion();
        const std::string log = run.game.log();
        const std::string first = cached
                                      ? "ARCDPS插件文件SHA-256不一致,删除文件\r\n删除" +
                                            run.game.path("\\Installcache\\arcdps.zip") + "成功\r\n"
                                      : "ARCDPS插件文件未发现开始下载文件\r\n";
        EXPECT_NE(
            log.find(first +
                     "ARCDPS插件下载完成\r\nARCDPS插件的文件SHA-256校验不一致请重新下载!\r\n"),
            std::string::npos)
            << log;
        EXPECT_EQ(log.find("MD5"), std::string::npos);
        EXPECT_NE(log.find("项目数量:5错误数量:1\r\n下载过程中有错误项目!请重试!\r\n"),
                  std::string::npos);
        EXPECT_EQ(result.downloads.failedRows, std::vector<std::size_t>{kArcdps});
        EXPECT_FALSE(result.install);
        EXPECT_EQ(run.game.lastDialog().caption, "请重试!");
        EXPECT_FALSE(run.game.exists("\\Installcache\\arcdps.zip"));
        EXPECT_TRUE(run.game.exists("\\Installcache\\sytool.zip"));
        EXPECT_FALSE(run.game.exists("\\addons\\arcdps"));
    }
}

// After its check the package is swapped for its MD5 twin, of the same size,
// with its write time set back: the digest taken again before the extraction
// finds the MD5 right and the SHA-256 wrong, and nothing of it is installed.
TEST(InstallFlow, PackageSwappedForItsMd5TwinAfterItsCheckIsNotInstalled) {
    const auto [first, second] = test::md5Twins();
    test::TempDir scratch;
    const std::string zip = scratch / "\\arcdps.zip";
    test::writeZip(zip, {{"d3d9.dll", "arcdps"}});
    const std::string entries = test::readFile(zip);
    // Read from past the twin's block, as from a self-extracting archive.
    FlowRun run({}, [&](test::PackageRepo& repo) {
        withSha256(repo);
        test::writeFile(repo.folder() + "/arcdps.zip", first + entries);
    });
    const std::string package = run.game.path("\\Installcache\\arcdps.zip");
    const std::string twin = run.game.path("\\twin.zip");
    test::writeFile(twin, second + entries);
    run.faults.atStep = [&](const std::string& step) {
        if (step == "install") {
            ASSERT_TRUE(test::copyWriteTime(package, twin));
            ASSERT_TRUE(platform::renameReplace(twin, package));
        }
    };
    const InstallFlowResult result = run.runToCompletion();
    ASSERT_TRUE(result.install);
    EXPECT_TRUE(md5Matches(package, run.game.state.release()->rows[kArcdps].expectedMd5));
    const std::string log = run.game.log();
    EXPECT_NE(log.find("ARCDPS插件的文件SHA-256校验不一致请重新下载!\r\n"
                       "ARCDPS插件压缩文件解压失败!\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(result.install->failedCount(), 1);
    EXPECT_FALSE(run.game.exists("\\addons\\arcdps\\gw2addon_arcdps.dll"));
    EXPECT_EQ(run.game.read("\\addons\\arcdps\\d3d9_arcdps_MountTool.dll"), "ext-7");
}

// Hostile and broken servers. Each run ends as a counted error with no cache file
// left; the bounds are the limits set here: a transfer slower than 1 KiB/s for
// 1 s, a body past twice the manifest's size plus the slack. The trickles would
// need minutes to complete and the floods send megabytes, so a run that ended
// with the transfer's error line gave up within its bound.
TEST(InstallFlow, BadTransfersAreCountedAndNothingIsInstalled) {
    struct Case {
        std::string name;
        tools::Fault fault;
        std::string line;
        int errors;
        std::uint64_t slackBytes = 1024;
    };
    const std::string transferFailed = "ARCDPS插件下载过程中出错!";
    const std::string digestFailed =
        "ARCDPS插件下载完成\r\nARCDPS插件的文件MD5校验不一致请重新下载!";
    const std::vector<Case> cases = {
        {"truncated reply", tools::Fault::DownloadTruncate, digestFailed, 1},
        {"error page", tools::Fault::DownloadStatus, digestFailed, 1},
        {"wrong digest in the manifest", tools::Fault::WrongDigest, digestFailed, 1},
        {"dropped connection", tools::Fault::DownloadDrop, transferFailed, 1},
        {"stalled transfer", tools::Fault::DownloadStall, transferFailed, 1},
        {"one byte at a time", tools::Fault::DownloadTrickle, transferFailed, 1},
        {"flood past the size", tools::Fault::DownloadFlood, transferFailed, 1},
        // Kept as it came: 8 MiB of zeros stay a few KiB of gzip on the disk.
        {"compressed body", tools::Fault::DownloadCompressed, digestFailed, 1,
         std::uint64_t{64} << 10},
        {"file address", tools::Fault::FileScheme, transferFailed, 5},
        {"redirect to a file address", tools::Fault::RedirectToFile, transferFailed, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools::ServerOptions options;
        options.fault = c.fault;
        options.faultFile = "arcdps.zip";
        options.faultBytes = std::uint64_t{8} << 20;
        options.faultIntervalMs = 200;
        FlowRun run(options);
        DownloadLimits limits;
        limits.transfer = {1024, 1, 0, 0};
        limits.slackBytes = c.slackBytes;
        const std::uint64_t changes = run.game.state.folderChanges;
        run.runToCompletion(limits);
        EXPECT_GT(run.game.state.folderChanges, changes) << "the cache changed: views look again";
        const std::string log = run.game.log();
        EXPECT_NE(log.find(c.line), std::string::npos);
        EXPECT_NE(log.find("项目数量:5错误数量:" + std::to_string(c.errors) +
                           "\r\n下载过程中有错误项目!请重试!\r\n"),
                  std::string::npos);
        EXPECT_EQ(log.find("全部下载完成"), std::string::npos);
        EXPECT_EQ(log.find("开始清理文件"), std::string::npos);
        EXPECT_EQ(run.game.lastDialog().caption, "请重试!");
        // The Part's text, then the rows that failed, the first of them arcdps.
        const std::string named =
            "下载过程中有错误的项目,您需要重新下载!\r\n下载失败的项目: ARCDPS插件";
        EXPECT_EQ(run.game.lastDialog().text.rfind(named, 0), 0u) << run.game.lastDialog().text;
        EXPECT_EQ(run.game.lastDialog().text == named, c.errors == 1);
        EXPECT_TRUE(run.game.state.plugins[kArcdps].downloadFailed);
        EXPECT_FALSE(run.game.exists("\\addons"));
        EXPECT_FALSE(run.game.exists("\\Installcache\\arcdps.zip"));
    }
}

TEST(InstallFlow, UnopenableCacheFileFailsTheRowWithoutATransfer) {
    FlowRun run;
    run.game.write("\\Installcache\\arcdps.zip\\in-the-way", "a folder where the package goes");
    const InstallFlowResult result = run.runToCompletion();
    const std::string log = run.game.log();
    EXPECT_EQ(run.server->downloadRequests(), 4);
    EXPECT_NE(log.find("ARCDPS插件下载过程中出错!\r\n"), std::string::npos);
    EXPECT_NE(log.find("项目数量:5错误数量:1"), std::string::npos);
    EXPECT_EQ(result.downloads.failedRows, std::vector<std::size_t>{kArcdps});
    EXPECT_FALSE(result.install);
}

// Nothing can be written where the cache folder should be: the run is refused
// before it changes anything, with a box that says what is wrong.
TEST(InstallFlow, CacheFolderThatIsAFileRefusesTheRun) {
    test::GameFixture game;
    std::filesystem::remove_all(game.path("\\Installcache"));
    game.write("\\Installcache", "a file where the cache folder belongs");
    SettingsStore store;
    LockRefusal refusal = LockRefusal::InUse;
    EXPECT_FALSE(startInstall(game.state, store, false, {}, &refusal));
    EXPECT_EQ(refusal, LockRefusal::Unavailable);
    EXPECT_FALSE(game.state.busy);
    EXPECT_EQ(game.lastDialog().caption, "无法锁定游戏目录!");
    EXPECT_NE(game.lastDialog().text.find("Installcache不是文件夹"), std::string::npos);
    EXPECT_EQ(game.log(), "无法锁定游戏目录,已取消\r\n");
    EXPECT_EQ(game.read("\\Installcache"), "a file where the cache folder belongs");
}

// The cache folder is a link to another copy's: neither the lock, nor the
// settings, nor a package may be written there.
TEST(InstallFlow, CacheFolderLeadingOutRefusesTheRunAndWritesNothingThere) {
    test::GameFixture game;
    test::TempDir outside;
    test::writeFile(outside / "\\install.ini", "[general]\r\ndx11模式 = 1\r\n");
    test::writeFile(outside / "\\arcdps.zip", "another copy's package");
    std::filesystem::remove_all(game.path("\\Installcache"));
    if (!test::makeFolderLink(outside.path(), game.path("\\Installcache"))) {
        GTEST_SKIP() << "this system cannot make a link to a folder";
    }
    const auto before = test::folderContents(outside.path());
    test::changeRelease(
        game.state, [&](Release& release) { release.rows[kArcdps].remoteFileName = "arcdps.zip"; });
    game.select({kArcdps});
    SettingsStore store;
    LockRefusal refusal = LockRefusal::InUse;
    EXPECT_FALSE(startInstall(game.state, store, false, {}, &refusal));
    EXPECT_EQ(refusal, LockRefusal::OutsideLink);
    EXPECT_FALSE(game.state.busy);
    EXPECT_TRUE(game.state.showOrderPuzzle);
    EXPECT_EQ(game.lastDialog().caption, "游戏目录中有指向外部的链接!");
    EXPECT_EQ(game.log(), game.path("\\Installcache") + "指向游戏目录以外的位置,已取消\r\n");
    EXPECT_EQ(test::folderContents(outside.path()), before);
}

// Only addons\ReShade64 leads out: the run is refused once it holds the lock,
// before the settings are saved, and gives the lock back.
TEST(InstallFlow, FolderLeadingOutFurtherDownRefusesTheRun) {
    test::GameFixture game;
    game.addStandardPackages();
    game.select({kArcdps, kReshade, kWrapper, 15});
    game.write("\\addons\\arcdps\\arcdps.ini", "settings");
    test::TempDir outside;
    test::writeFile(outside / "\\DefaultPreset.ini", "the player's own preset");
    if (!test::makeFolderLink(outside.path(), game.path("\\addons\\ReShade64"))) {
        GTEST_SKIP() << "this system cannot make a link to a folder";
    }
    const auto before = test::folderContents(outside.path());
    SettingsStore store;
    LockRefusal refusal = LockRefusal::InUse;
    EXPECT_FALSE(startInstall(game.state, store, false, {}, &refusal));
    EXPECT_EQ(refusal, LockRefusal::OutsideLink);
    EXPECT_EQ(game.lastDialog().text, game.path("\\addons\\ReShade64") +
                                          "\r\n指向游戏目录以外的位置\r\n请删除这个链接后再试!");
    EXPECT_FALSE(game.exists("\\Installcache\\install.ini"));
    EXPECT_EQ(test::folderContents(outside.path()), before);
    EXPECT_TRUE(GameFolderLock::take(game.state));
}

// Links that stay inside the game folder, and a game folder reached through a
// link, are where the player keeps the game: the run goes through them.
TEST(InstallFlow, LinksWithinTheGameFolderAreFollowed) {
    FlowRun run;
    test::TempDir elsewhere;
    const std::string through = elsewhere / "\\Guild Wars 2";
    run.game.write("\\real-bin64\\Gw2-64.dll", "game");
    if (!test::makeFolderLink(run.game.path("\\real-bin64"), run.game.path("\\bin64")) ||
        !test::makeFolderLink(run.game.dir.path(), through)) {
        GTEST_SKIP() << "this system cannot make a link to a folder";
    }
    run.game.state.gameDir = through;
    EXPECT_TRUE(run.runToCompletion().succeeded());
    EXPECT_EQ(run.game.read("\\real-bin64\\d3d9.dll"), "loader-d3d9");
    EXPECT_EQ(run.game.read("\\addons\\arcdps\\gw2addon_arcdps.dll"), "arcdps");
}

TEST(InstallFlow, LauncherEditionsGetTheirD3d9FileAndEmptyRunsInstallAtOnce) {
    {
        FlowRun run;
        run.game.state.overseasClient = false;
        run.runToCompletion();
        EXPECT_TRUE(run.game.state.plugins[kLauncherD3d9].selected);
        EXPECT_EQ(run.game.state.progressTotal, 14.0f);
        EXPECT_NE(run.game.log().find("项目数量:6错误数量:0"), std::string::npos);
        EXPECT_EQ(run.game.read("\\d3d9.dll"), "launcher-d3d9");
    }
    {
        FlowRun run;
        for (PluginEntry& row : run.game.state.plugins) {
            row.selected = false;
        }
        run.runToCompletion();
        EXPECT_EQ(run.game.state.progressTotal, 2.0f);
        EXPECT_NE(run.game.log().find("项目数量:0错误数量:0\r\n全部下载完成!开始安装进程!"),
                  std::string::npos);
        EXPECT_EQ(run.server->downloadRequests(), 0);
    }
}

// Every wanted row needs a package of the release, the launcher edition's
// d3d9 file included: without one the run ends before anything is downloaded
// or deleted, with one box that says why and what to try (a row the player
// cannot untick only the publisher can mend).
TEST(InstallFlow, WithoutAPackageForEveryWantedRowNothingIsDownloadedOrDeleted) {
    struct Case {
        std::string name;
        tools::ServerOptions options;
        bool launcher;
        std::string box;
        std::string line;
    };
    tools::ServerOptions unavailable;
    unavailable.fault = tools::Fault::ApiStatus;
    unavailable.faultStatus = 503;
    const std::string launcherD3d9 = kCatalogue[kLauncherD3d9].displayName;
    const std::vector<Case> cases = {
        {"no release at all", unavailable, false,
         "还没有获取到插件数据,无法安装\r\n没有下载或改动任何文件\r\n"
         "请检查网络后点击解决方法1重新获取,\r\n或按解决方法2使用保存的data.txt文件",
         "没有可用的插件数据,已取消安装"},
        {"the launcher edition's d3d9 file without its package",
         {},
         true,
         "发布中没有这些插件的安装包:\r\n" + launcherD3d9 +
             "\r\n没有下载或改动任何文件\r\n请等待发布者更新发布",
         "发布中没有这些插件的安装包,已取消安装:" + launcherD3d9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowRun run(c.options);
        run.game.state.overseasClient = !c.launcher;
        test::changeRelease(run.game.state, [](Release& release) {
            release.rows[kLauncherD3d9].remoteFileName.clear();
        });
        run.game.write("\\Installcache\\arcdps.zip", "an older download");
        run.game.write("\\addons\\arcdps\\arcdps.ini", "player's settings");
        const InstallFlowResult result = run.runToCompletion();
        EXPECT_TRUE(result.withoutRelease);
        EXPECT_FALSE(result.install);
        EXPECT_EQ(run.game.lastDialog().caption, "无法安装!");
        EXPECT_EQ(run.game.lastDialog().text, c.box);
        EXPECT_EQ(run.game.dialogs.dialogs().size(), 1u);
        EXPECT_NE(run.game.log().find("开始下载进程\r\n" + c.line + "\r\n"), std::string::npos)
            << run.game.log();
        EXPECT_EQ(run.server->downloadRequests(), 0);
        EXPECT_EQ(run.game.read("\\Installcache\\arcdps.zip"), "an older download");
        EXPECT_EQ(run.game.read("\\addons\\arcdps\\arcdps.ini"), "player's settings");
        EXPECT_EQ(run.game.log().find("删除"), std::string::npos) << run.game.log();
    }
}

TEST(InstallFlow, TroubleshootFlagPicksTheTroubleshootingInstall) {
    FlowRun run;
    run.game.state.dxMode = 1;
    run.runToCompletion({}, true);
    EXPECT_EQ(run.game.read("\\d3d11.dll"), "arcdps");
    EXPECT_EQ(run.game.read("\\bin64\\d3d9_arcdps_SY_CN_Tool.dll"), "ext-6");
    EXPECT_FALSE(run.game.exists("\\addonLoader.dll"));
}

// A process limit can keep any of the run's threads from starting: the run
// fails as it does for other faults, its log says which thread could not
// start, and the folder and the busy flag are given back.
TEST(InstallFlow, ThreadsThatCannotStartSayWhich) {
    const std::string reason = "(Resource temporarily unavailable)\r\n";
    struct Case {
        std::string thread;
        std::string lines;
        bool sha256 = false;
    };
    const std::vector<Case> cases = {
        {"安装/更新插件", "开始下载进程\r\n无法启动线程:安装/更新插件" + reason},
        {"MD5校验", "ARCDPS插件文件未发现开始下载文件\r\n无法启动线程:MD5校验" + reason +
                        "ARCDPS插件下载过程中出错!\r\n"},
        {"SHA-256校验",
         "ARCDPS插件文件未发现开始下载文件\r\n无法启动线程:SHA-256校验" + reason +
             "ARCDPS插件下载过程中出错!\r\n",
         true},
        {"解压",
         "出错后游戏目录已恢复到开始之前的样子\r\n"
         "安装/更新插件意外中止:无法启动线程:解压" +
             reason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thread);
        platform::setThreadStartRefusal([&](const std::string& what) { return what == c.thread; });
        FlowRun run({}, c.sha256 ? withSha256 : nullptr);
        const InstallFlowResult result = run.runToCompletion();
        platform::setThreadStartRefusal(nullptr);
        const std::string log = run.game.log();
        EXPECT_NE(log.find(c.lines), std::string::npos) << log;
        EXPECT_FALSE(result.install);
        EXPECT_FALSE(run.game.state.busy);
        EXPECT_FALSE(run.game.exists("\\addons"));
    }
}

}  // namespace
}  // namespace tervalis
