#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "cli/commands.h"
#include "minisign_signer.h"
#include "platform/platform.h"
#include "platform/sha256.h"
#include "remote/http_client.h"
#include "remote/minisign.h"
#include "remote/remote_source.h"
#include "state/file_basics.h"
#include "state/game_folder_lock.h"
#include "state/md5.h"
#include "state/run_journal.h"
#include "support/cut_sweep.h"
#include "support/files.h"
#include "support/package_repo.h"
#include "support/posix/child_run.h"
#include "support/posix/cli_run.h"
#include "support/posix/ordinary_user.h"
#include "support/system.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace tervalis {
namespace {

using Result = test::CliRun;
using test::runCli;

// The test build, whose pauses pass at once: for runs whose pauses are not
// what the test looks at.
Result runWithoutPauses(const std::string& arguments, const std::string& environment = "") {
    return runCli(arguments, "/", "TERVALIS_TEST_NO_PAUSES=1 " + environment, "",
                  TERVALIS_CRASHABLE_CLI_PATH);
}

// Runs the test build on a pseudo-terminal, as a player at a terminal does,
// its pauses passing at once.
Result runCliOnTerminal(const std::vector<std::string>& arguments,
                        std::vector<std::string> environment) {
    environment.push_back("TERVALIS_TEST_NO_PAUSES=1");
    std::vector<std::string> words = {TERVALIS_CRASHABLE_CLI_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const test::ChildOutput run = test::runOnTerminal(words, environment);
    if (!run.exitCode) {
        ADD_FAILURE() << "tervalis-cli on a terminal did not end within "
                      << test::kProgramLimit.count() << " s and was ended; its output:\n"
                      << run.out;
    }
    return {run.exitCode.value_or(-1), run.out, ""};
}

TEST(Cli, Md5PrintsTheDigestOrNothing) {
    test::TempDir dir;
    test::writeFile(dir / "\\f", "abc");
    // The file is named relative to the folder the program runs in, which is the second argument.
    // The expected digest is the well-known MD5 test value for "abc".
    const Result ok = runCli("md5 f", dir.path());
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out, "900150983cd24fb0d6963f7d28e17f72\n");
    // Every failure says why on standard error.
    for (const std::string name : {"missing", "folder"}) {
        createDirectories(dir / "\\folder");
        const Result failed = runCli("md5 " + name, dir.path());
        EXPECT_EQ(failed.exitCode, 1) << name;
        EXPECT_EQ(failed.out, "") << name;
        EXPECT_NE(failed.err.find("tervalis-cli: md5: " + name + " cannot be read as a file\n"),
                  std::string::npos)
            << failed.err;
    }
}

TEST(Cli, ExtractReportsLogAndBoxes) {
    test::TempDir dir;
    test::writeZip(dir / "\\pkg.zip", {{"a/b.txt", "b"}});
    // Neither out nor out/new exists yet, so the command has to make the whole target path and
    // then the folder a inside it.
    const Result ok = runCli("extract pkg.zip out/new", dir.path());
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(test::readFile(dir / "\\out\\new\\a\\b.txt"), "b");
    EXPECT_EQ(ok.out, "插件数据初始化完成\n");

    const Result missing = runCli("extract none.zip out", dir.path());
    EXPECT_EQ(missing.exitCode, 1);
    const std::string path = dir / "\\none.zip";
    // The box goes to standard error as title, colon and text, and keeps the \r\n inside its text.
    // The log on standard output is different: its lines, which end in \r\n in the state, are
    // expected to end in a bare \n.
    EXPECT_EQ(missing.err, "解压文件失败: " + path + "文件不存在!\r\n可能被你的杀软拦截或删除\n");
    EXPECT_EQ(missing.out, "插件数据初始化完成\n解压失败" + path + ",文件不存在!\n");
}

// The verify command takes what minisign writes, and minisign takes what the
// tests' signer writes: one format on both sides.
TEST(Cli, VerifyAgreesWithMinisign) {
    test::TempDir dir;
    test::writeFile(dir / "\\SHA256SUMS", "abc  Tervalis.exe\n");
    const std::string in = "cd '" + dir.path() + "' && ";
    ASSERT_EQ(test::runShell(in + "minisign -G -W -p k.pub -s k.key >/dev/null 2>&1 && "
                                  "minisign -S -s k.key -m SHA256SUMS -t 'seq:5' >/dev/null 2>&1")
                  .exitCode,
              0)
        << "minisign is one of the packages scripts/setup installs";
    const std::string verify =
        "verify '" + (dir / "\\SHA256SUMS") + "' --sig '" + (dir / "\\SHA256SUMS.minisig") + "'";
    const Result good = runCli(verify + " --key '" + (dir / "\\k.pub") + "'", "/");
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_NE(good.out.find("\ntrusted comment: seq:5\n"), std::string::npos) << good.out;
    const std::string keyLine =
        test::readFile(dir / "\\k.pub").substr(test::readFile(dir / "\\k.pub").find('\n') + 1, 56);
    EXPECT_EQ(runCli(verify + " --key " + keyLine, "/").exitCode, 0) << "the key's text itself";

    test::writeFile(dir / "\\SHA256SUMS", "abd  Tervalis.exe\n");
    const Result changed = runCli(verify + " --key '" + (dir / "\\k.pub") + "'", "/");
    EXPECT_EQ(changed.exitCode, 1);
    EXPECT_NE(changed.err.find("the file is not the one that was signed"), std::string::npos)
        << changed.err;
    EXPECT_EQ(runCli(verify, "/").exitCode, 2) << "no key";

    const tools::Signer signer;
    test::writeFile(dir / "\\ours.pub", signer.publicKeyText());
    test::writeFile(dir / "\\SHA256SUMS.minisig", signer.sign("abd  Tervalis.exe\n", "seq:6"));
    EXPECT_EQ(test::runShell(in + "minisign -V -q -m SHA256SUMS -p ours.pub").exitCode, 0);
}

// verify reads the file piece by piece: a file larger than all the memory the
// run may take verifies, as a release file past 1 GiB does.
TEST(Cli, VerifyReadsAFileLargerThanItsMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory alone is past any limit on the address space";
#endif
    test::TempDir dir;
    const std::size_t memoryKiB = 64 * 1024;
    const std::size_t size = (memoryKiB + 16 * 1024) * 1024;
    const std::string path = dir / "\\large";
    // Sparse: its zeros take no room on the disk.
    test::writeFile(path, "");
    std::filesystem::resize_file(path, size);
    const tools::Signer signer;
    test::writeFile(dir / "\\large.minisig", signer.sign(std::string(size, '\0'), "seq:1"));
    test::writeFile(dir / "\\k.pub", signer.publicKeyText());
    const Result run = runCli("verify large --sig large.minisig --key k.pub", dir.path(), "",
                              "ulimit -v " + std::to_string(memoryKiB) + " && ");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "verified: large (key " + signer.keyId() + ")\ntrusted comment: seq:1\n");
}

TEST(Cli, WrongCallsExitWithTwo) {
    test::TempDir dir;
    // The four calls have no command at all, a command without its file, a command with one of its
    // two arguments, and an unknown command. Each one must also show the usage text.
    for (const std::string args : {"", "md5", "extract a", "frobnicate"}) {
        const Result result = runCli(args, dir.path());
        EXPECT_EQ(result.exitCode, 2) << args;
        EXPECT_NE(result.err.find("Usage: tervalis-cli"), std::string::npos) << args;
    }
}

TEST(Cli, HelpForEveryCommandWithAnExampleAndTheExitCodes) {
    test::TempDir dir;
    for (const std::string command :
         {"", "install ", "uninstall ", "fetch ", "md5 ", "extract ", "verify "}) {
        SCOPED_TRACE(command);
        const Result help = runCli(command + "--help", dir.path());
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.out.find("Exit codes: 0 done, 1 refused or failed, 2 wrong call"),
                  std::string::npos);
        if (!command.empty()) {
            EXPECT_EQ(help.out.rfind("Usage: tervalis-cli " + command, 0), 0u) << help.out;
            EXPECT_NE(help.out.find("Example:\n  tervalis-cli " + command), std::string::npos);
        }
    }
    const Result version = runCli("--version", dir.path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "tervalis-cli " TERVALIS_VERSION "\n");
}

std::string environmentFor(const test::PackageRepo& repo) {
    // The result is shell text put in front of the program's name. Each value stands in single
    // quotes, so none may contain one. When a name is assigned twice on the line the later value
    // counts, and tests use this to redirect one address by appending to the text.
    const RemoteSource source = repo.source();
    return "TERVALIS_SERVICE_URL='" + source.serviceUrl + "' TERVALIS_OWNER='" + source.owner +
           "' TERVALIS_REPO='" + source.repo + "' TERVALIS_ACCESS_TOKEN='" + source.accessToken +
           "' TERVALIS_ARCHIVE_URL='" + source.archiveUrl + "'";
}

// A game folder with nothing but the game in it.
struct Game {
    Game() { test::writeFile(dir / "\\Gw2-64.exe", "game"); }
    std::vector<std::string> contents() const {
        // A directory iterator promises no order, so the names are sorted. Callers can then
        // compare the list with one they have built and sorted themselves.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            names.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    test::TempDir dir;
};

TEST(Cli, FetchPrintsTheRecordAsJson) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    test::TempDir game;
    const Result result = runCli("fetch --game '" + game.path() + "'", "/", environmentFor(repo));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["fetchStatus"], 0);
    EXPECT_EQ(json["latestFileDate"], "2026-12-01 测试版");
    EXPECT_EQ(json["gateYear"], 2000);
    EXPECT_EQ(json["dateGateActive"], false);
    EXPECT_EQ(json["log"][0], "插件数据初始化完成");
    EXPECT_EQ(json["log"][1], "开始获取api数据");
    // The report has all 16 rows, the support rows included, and position is not id: the row at
    // position 15 has id 99.
    EXPECT_EQ(json["plugins"].size(), 16u);
    EXPECT_EQ(json["plugins"][0]["remoteFileName"], "arcdps.zip");
    EXPECT_EQ(json["plugins"][0]["selected"], true);
    EXPECT_EQ(json["plugins"][15]["id"], 99);
    EXPECT_EQ(json["plugins"][15]["remoteFileName"], "peizi.zip");
    // The access token is part of the program's environment, so the report is searched to make
    // sure it is not printed.
    EXPECT_EQ(result.out.find(test::kTestToken), std::string::npos);

    // With --local the record is read from the cache folder of the current folder, which the fetch
    // above did not fill. The command fails with status 103 but still prints a whole JSON report,
    // so a script can parse the output of a failure too.
    const Result local = runCli("fetch --local", game.path(), environmentFor(repo));
    EXPECT_EQ(local.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(local.out)["fetchStatus"], 103);
}

// A build that carries the tests takes a publisher key from the environment:
// a release its key signed installs, its packages held to the signed SHA-256;
// under another key nothing is downloaded or installed.
TEST(Cli, ASignedReleaseInstallsOnlyUnderItsKey) {
    const tools::Signer publisher;
    const tools::Signer stranger;
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.sign(publisher, 3);
    tools::PackageServer& server = repo.start();
    // The key line, as a build setting holds it; the blanks around it do not count.
    const auto keyLine = [](const tools::Signer& signer) {
        const std::string text = signer.publicKeyText();
        return text.substr(text.find('\n') + 1);
    };
    for (const bool ours : {false, true}) {
        SCOPED_TRACE(ours ? "the publisher's key" : "another key");
        Game game;
        const Result result =
            runCli("install --game '" + game.dir.path() + "' --select 0 --yes", "/",
                   environmentFor(repo) + " TERVALIS_PUBLISHER_KEY='" +
                       keyLine(ours ? publisher : stranger) + "'");
        EXPECT_EQ(result.exitCode, ours ? 0 : 1) << result.out << result.err;
        EXPECT_EQ(result.out.find("签名清单校验通过:发布者公钥") != std::string::npos, ours)
            << result.out;
        EXPECT_EQ(
            result.out.find("签名清单校验失败:签名不是用已知的发布者公钥做的") != std::string::npos,
            !ours)
            << result.out;
        EXPECT_EQ(platform::pathExists(game.dir / "\\addons\\arcdps\\gw2addon_arcdps.dll"), ours);
    }
    EXPECT_GT(server.downloadRequests(), 2) << "the attachments, then the packages";
}

// The sequence a signed release was taken at is kept from the first install
// on, the folder having no Installcache before it, so that an older release
// signed by the same key is refused the next time.
TEST(Cli, TheFirstInstallKeepsTheSequenceItTook) {
    const tools::Signer publisher;
    const std::string text = publisher.publicKeyText();
    const std::string key = " TERVALIS_PUBLISHER_KEY='" + text.substr(text.find('\n') + 1) + "'";
    test::PackageRepo newer;
    newer.addStandardPackages();
    newer.sign(publisher, 5);
    newer.start();
    test::PackageRepo older;
    older.addStandardPackages();
    older.sign(publisher, 2);
    older.start();
    Game game;
    const std::string install = "install --game '" + game.dir.path() + "' --select 0 --yes";

    const Result first = runWithoutPauses(install, environmentFor(newer) + key);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    // The number as the previous version keeps it, the manifest on a line of its own.
    const std::string id = keyIdText(parsePublicKey(text)->id);
    const std::string signedManifest = test::readFile(newer.folder() + "/manifest.json");
    platform::Sha256 digest;
    digest.update(signedManifest.data(), signedManifest.size());
    EXPECT_EQ(test::readFile(game.dir / "\\Installcache\\release-sequence.txt"),
              id + " 5\r\n" + id + " sha256:" + platform::sha256Text(digest.finish()) + "\r\n");
    const Result replay = runWithoutPauses(install, environmentFor(older) + key);
    EXPECT_EQ(replay.exitCode, 1) << replay.out;
    EXPECT_NE(replay.out.find("签名清单校验失败:发布序号2低于已接受的5"), std::string::npos)
        << replay.out;
}

// A refused release is named as refused, by fetch and by install, never as a
// network fault: the log line says what failed, the last line what to do, and
// nothing is downloaded or written.
TEST(Cli, FetchAndInstallNameARefusedRelease) {
    const tools::Signer publisher;
    const std::string text = publisher.publicKeyText();
    const std::string key = " TERVALIS_PUBLISHER_KEY='" + text.substr(text.find('\n') + 1) + "'";
    struct Case {
        std::string name;
        std::optional<std::uint64_t> signedAt;
        std::string line;
        std::string what;
    };
    const std::vector<Case> cases = {
        {"not signed", std::nullopt,
         "签名清单校验失败:发布中没有manifest.json和manifest.json.minisig",
         "the release carries no publisher's signature"},
        {"older than one already taken", 2, "签名清单校验失败:发布序号2低于已接受的5",
         "its sequence is lower than that of a release already taken: it is an older release"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PackageRepo repo;
        repo.addStandardPackages();
        if (c.signedAt) {
            repo.sign(publisher, *c.signedAt);
        }
        tools::PackageServer& server = repo.start();
        Game game;
        test::writeFile(game.dir / "\\Installcache\\release-sequence.txt",
                        keyIdText(parsePublicKey(text)->id) + " 5\r\n");
        const std::vector<std::string> before = game.contents();
        const std::string in = " --game '" + game.dir.path() + "'";
        const int attachments = server.downloadRequests();

        const Result fetched = runCli("fetch" + in, "/", environmentFor(repo) + key);
        EXPECT_EQ(fetched.exitCode, 1);
        EXPECT_NE(fetched.out.find(c.line), std::string::npos) << fetched.out;
        EXPECT_EQ(fetched.err,
                  "tervalis-cli: fetch: the release was refused (fetchStatus 202): " + c.what +
                      "; wait for the publisher's next release, then fetch "
                      "again\n");

        const Result installed =
            runWithoutPauses("install" + in + " --select 0", environmentFor(repo) + key);
        EXPECT_EQ(installed.exitCode, 1);
        EXPECT_NE(installed.out.find(c.line), std::string::npos) << installed.out;
        EXPECT_EQ(installed.err, "tervalis-cli: install: the release was refused: " + c.what +
                                     "; nothing was downloaded or changed; wait for the "
                                     "publisher's next release, then fetch again.\n");
        EXPECT_EQ(server.downloadRequests() - attachments, c.signedAt ? 4 : 0)
            << "each run fetches the two attachments, and no package";
        EXPECT_EQ(game.contents(), before);
    }
}

// disable and enable move the loader's entry files aside and back; while they
// are aside a dry run lists them as the install would move them.
TEST(Cli, DisableAndEnableSwitchTheLoaderFiles) {
    Game game;
    test::writeFile(game.dir / "\\d3d11.dll", "loader-d3d11");
    const std::string in = " --game '" + game.dir.path() + "'";
    const Result off = runCli("disable" + in, "/");
    EXPECT_EQ(off.exitCode, 0) << off.err;
    EXPECT_NE(off.out.find("已停用插件:移开了1个文件"), std::string::npos) << off.out;
    EXPECT_EQ(test::readFile(game.dir / "\\Installcache\\switched-off\\d3d11.dll"), "loader-d3d11");
    EXPECT_EQ(runCli("disable" + in, "/").out.find("already switched off") != std::string::npos,
              true);
    // A file put where the game loads add-ons since is still moved aside.
    test::writeFile(game.dir / "\\dxgi.dll", "reshade");
    EXPECT_NE(runCli("disable" + in, "/").out.find("已停用插件:移开了1个文件"), std::string::npos);
    EXPECT_FALSE(platform::pathExists(game.dir / "\\dxgi.dll"));
    const Result on = runCli("enable" + in, "/");
    EXPECT_EQ(on.exitCode, 0) << on.err;
    EXPECT_EQ(test::readFile(game.dir / "\\d3d11.dll"), "loader-d3d11");
    EXPECT_EQ(test::readFile(game.dir / "\\dxgi.dll"), "reshade");
    EXPECT_NE(runCli("enable" + in, "/").out.find("not switched off"), std::string::npos);
}

TEST(Cli, InstallAndUninstallAGameFolderEndToEnd) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::PackageServer& server = repo.start();
    test::TempDir game;
    test::writeFile(game / "\\Gw2-64.exe", "game");
    // The game path is quoted because the line passes through a shell. The choice is arcdps, one
    // extension and ReShade, with the other settings left at their defaults.
    const std::string install = "install --game '" + game.path() + "' --select 0,6,10 --yes";

    const Result first = runCli(install, "/", environmentFor(repo));
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(test::readFile(game / "\\addons\\arcdps\\gw2addon_arcdps.dll"), "arcdps");
    EXPECT_EQ(test::readFile(game / "\\addons\\arcdps\\d3d9_arcdps_SY_CN_Tool.dll"), "ext-6");
    EXPECT_EQ(test::readFile(game / "\\addons\\ReShade64\\gw2addon_ReShade64.dll"), "reshade");
    EXPECT_EQ(test::readFile(game / "\\bin64\\d3d9.dll"), "loader-d3d9");
    EXPECT_NE(first.out.find("开始下载进程\n"), std::string::npos);
    EXPECT_NE(first.out.find("项目数量:5错误数量:0\n"), std::string::npos);
    EXPECT_NE(first.err.find("安装完成!: 请关闭本程序并正常启动游戏"), std::string::npos);
    // The settings show that the choice was saved: ReShade was selected and is true, while the
    // mount extension was not and is false.
    const std::string settings = test::readFile(game / "\\Installcache\\install.ini");
    EXPECT_NE(settings.find("首次使用 = false\r\n"), std::string::npos);
    EXPECT_NE(settings.find("ReShade插件 = true\r\n"), std::string::npos);
    EXPECT_NE(settings.find("神油坐骑插件 = false\r\n"), std::string::npos);
    const int downloads = server.downloadRequests();
    // Three packages were chosen and two more come with any DX9 install of arcdps here, which
    // makes 5. The later tests agree: selecting 0 alone ends with 3 items, and selecting 0 and 6
    // ends with 4.
    EXPECT_EQ(downloads, 5);

    // The second run finds every package verified in the cache.
    const Result second = runCli("install --game '" + game.path() + "'", "/", environmentFor(repo));
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(server.downloadRequests(), downloads);

    // No addresses are passed, so an uninstall has to work without any server. It removes the
    // add-ons and the loader but leaves the downloaded packages for a later install.
    const Result uninstall = runCli("uninstall --game '" + game.path() + "'", "/");
    EXPECT_EQ(uninstall.exitCode, 0);
    EXPECT_NE(uninstall.out.find("开始卸载插件\n开始清理文件\n"), std::string::npos);
    EXPECT_EQ(uninstall.err, "卸载完毕!: 您现在可以关闭程序或者重新安装插件!\n");
    EXPECT_FALSE(platform::pathExists(game / "\\addons"));
    EXPECT_FALSE(platform::pathExists(game / "\\bin64\\d3d9.dll"));
    EXPECT_TRUE(platform::pathExists(game / "\\Installcache\\arcdps.zip"));
}

TEST(Cli, InstallRefusesAndFailsWithExitOne) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::ServerOptions options;
    options.fault = tools::Fault::DownloadTruncate;
    // The broken download is a support package that the player never chose by name. It must stop
    // the install just as a chosen package would.
    options.faultFile = "peizi.zip";
    repo.start(options);
    test::TempDir notAGame;
    const Result refused =
        runCli("install --game '" + notAGame.path() + "'", "/", environmentFor(repo));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.rfind("未发现Gw2-64.exe!: ", 0), 0u);
    // The check for the game's program comes before anything is made, so a wrong folder does not
    // even gain a cache folder.
    EXPECT_FALSE(platform::pathExists(notAGame / "\\Installcache"));

    test::TempDir game;
    test::writeFile(game / "\\Gw2-64.exe", "game");
    const Result failed = runCli("install --game '" + game.path() + "'", "/", environmentFor(repo));
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("请重试!: 下载过程中有错误的项目,您需要重新下载!"),
              std::string::npos);
    // The downloads all have to succeed before the game folder's add-ons are touched, so one
    // failed package leaves no addons folder behind.
    EXPECT_FALSE(platform::pathExists(game / "\\addons"));

    // In turn: a mode other than 0 or 1, a position past the last one a player can choose (11,
    // after which the support rows begin), troubleshooting combined with DX9, and two answers that
    // contradict each other.
    for (const std::string& wrong :
         {std::string("--dx 2"), std::string("--select 0,12"), std::string("--troubleshoot --dx 0"),
          std::string("--yes --no")}) {
        const Result usage =
            runCli("install --game '" + game.path() + "' " + wrong, "/", environmentFor(repo));
        EXPECT_EQ(usage.exitCode, 2) << wrong;
    }
}

// A selection the rules forbid is refused before anything runs, never
// trimmed to what is allowed and then reported as done.
TEST(Cli, InstallRefusesASelectionTheRulesForbid) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::PackageServer& server = repo.start();
    test::TempDir game;
    test::writeFile(game / "\\Gw2-64.exe", "game");
    // Each case pairs the words of a call with the one rule it must be refused by. The whole of
    // standard error is compared, so a second rule, a log line or a usage text would fail the
    // case. In the last case the message names d912pxy too, although just ReShade was chosen,
    // because one rule covers both.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--dx 1 --select 11", "SweetFX (11) is for DX9 mode only (--dx 0)"},
        {"--select 1,2", "the arcdps extensions (1 to 8) need arcdps (0) selected"},
        {"--dx 1 --select 9", "d912pxy (9) is for DX9 mode only (--dx 0)"},
        {"--select 0,11", "SweetFX (11) cannot be installed with arcdps (0)"},
        {"--select 10,11", "SweetFX (11) cannot be installed with d912pxy (9) or ReShade (10)"},
    };
    for (const auto& [words, rule] : cases) {
        SCOPED_TRACE(words);
        const Result refused =
            runCli("install --game '" + game.path() + "' " + words, "/", environmentFor(repo));
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.err, "tervalis-cli: install: " + rule + "\n");
        EXPECT_FALSE(platform::pathExists(game / "\\addons"));
    }
    // Checked once after the loop: the count is for the server's whole life, so it covers all the
    // refused calls together.
    EXPECT_EQ(server.downloadRequests(), 0);
}

// A job that throws ends the program with exit code 1 and says so; what it
// held is given back, so the next run goes through.
TEST(Cli, JobThatThrowsEndsWithExitOneAndAMessage) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    test::TempDir game;
    test::writeFile(game / "\\Gw2-64.exe", "game");
    const std::string install = "install --game '" + game.path() + "' --select 0 ";
    // A fault is written as the job, a colon and the exception to throw. The two values cover a
    // throw while packages are downloaded and one during the install itself, and both must end in
    // the same box and the same last line.
    for (const std::string& fault :
         {std::string("downloads:bad_alloc"), std::string("install:runtime_error")}) {
        SCOPED_TRACE(fault);
        const Result failed =
            runCli(install, "/", environmentFor(repo) + " TERVALIS_TEST_FAULT=" + fault, "",
                   TERVALIS_CRASHABLE_CLI_PATH);
        EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
        EXPECT_NE(failed.err.find("安装失败!: 安装过程中出现意外错误,已停止:"), std::string::npos);
        EXPECT_NE(failed.err.find("tervalis-cli: install: stopped by an unexpected error: "),
                  std::string::npos);
    }
    const Result uninstall =
        runCli("uninstall --game '" + game.path() + "'", "/",
               "TERVALIS_TEST_FAULT=uninstall:runtime_error", "", TERVALIS_CRASHABLE_CLI_PATH);
    EXPECT_EQ(uninstall.exitCode, 1);
    EXPECT_NE(uninstall.err.find("卸载失败!: "), std::string::npos);
    // This run has no fault set. It goes through only if the failed runs and the failed uninstall
    // gave the folder's lock back and left nothing that blocks the next run.
    EXPECT_EQ(runCli(install, "/", environmentFor(repo)).exitCode, 0);
}

// The program players run reads no hooks: with every test variable set, its
// install and uninstall neither throw nor end themselves, and pause as usual.
TEST(Cli, ShippedProgramIgnoresTheTestHooks) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    test::TempDir game;
    test::writeFile(game / "\\Gw2-64.exe", "game");
    // The text starts with a blank because it is appended to other assignments. If the program
    // read these variables, the crash point would end it at its first change with 99 and the fault
    // would end it with 1, so exit code 0 shows that neither was read.
    const std::string hooks = " TERVALIS_TEST_NO_PAUSES=1 TERVALIS_TEST_CRASH_AT=change:1";
    const Result install =
        runCli("install --game '" + game.path() + "' --select 0", "/",
               environmentFor(repo) + hooks + " TERVALIS_TEST_FAULT=install:runtime_error");
    EXPECT_EQ(install.exitCode, 0) << install.out << install.err;
    EXPECT_TRUE(platform::pathExists(game / "\\addons"));
    const Result uninstall = runCli("uninstall --game '" + game.path() + "'", "/",
                                    hooks + " TERVALIS_TEST_FAULT=uninstall:runtime_error");
    EXPECT_EQ(uninstall.exitCode, 0) << uninstall.out << uninstall.err;
}

// Every failure ends with its exit code and a message, never by a signal and
// never by writing somewhere the player did not name; names from archives and
// the network reach the terminal with their control characters escaped.
TEST(Cli, ExitCodesOfFailures) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    const std::string server = environmentFor(repo);
    test::TempDir dir;
    const std::string gone = dir / "\\gone";
    // This name serves as a relative extract target. If the program fell back to the root folder
    // when its current folder is gone, the file would land in "/" under this name, which is
    // unlikely to belong to anything else there. The end of each case looks for it.
    const std::string unique = std::filesystem::path(dir.path()).filename().string();
    test::writeZip(dir / "\\pkg.zip", {{"a.txt", "a"}});
    // The entry's name holds an escape sequence that would set a terminal's title and the two
    // bytes of a control character that starts another. The literal is split after \x9b because
    // the 2 that follows is a hex digit and would be read as part of the escape.
    test::writeZip(dir / "\\steering.zip", {{"\x1b]0;owned\x07\xc2\x9b"
                                             "2J/nul",
                                             "x"}});
    createDirectories(dir / "\\folder-record\\Installcache\\data.txt");
    // The bytes FF and FE never occur in UTF-8, so this folder's path cannot go into a JSON text
    // as it is. The program must still print a report that parses.
    const std::string notUtf8 = dir / "\\bad-\xff\xfe-name";
    createDirectories(notUtf8);
    const std::string held = dir / "\\held";
    test::writeFile(held + "/Gw2-64.exe", "game");
    AppState otherRun;
    otherRun.gameDir = held;
    // The test process itself plays the other run and takes the folder's lock. otherLock has to
    // live until the loop below is over, or the two cases that expect the folder to be in use
    // would go through.
    auto otherLock = GameFolderLock::take(otherRun);
    ASSERT_TRUE(otherLock);
    // Folders stand where the arcdps update must write and where its old DLL is.
    const std::string blocked = dir / "\\blocked";
    test::writeFile(blocked + "/Gw2-64.exe", "game");
    test::writeFile(blocked + "/addons/arcdps/gw2addon_arcdps.dll/old", "earlier install");
    test::writeFile(blocked + "/addons/arcdps/d3d9.dll/in-the-way", "x");
    const std::string inUse =
        "游戏目录正被占用!: 另一个安装或卸载正在使用这个游戏目录\r\n请等它结束后再试!\n";
    struct Case {
        std::string name;
        std::string arguments;
        // Runs in a current folder that is deleted before the program starts.
        bool deletedFolder;
        int exitCode;
        // Part of standard error.
        std::string err;
        // Standard output must be a JSON report with this fetchStatus.
        int fetchStatus = -1;
    };
    // The fields are name, arguments, deleted folder, exit code and a part of the error text.
    // Cases that give no status keep -1 and their output is not parsed. Where the error text is
    // empty, the search always succeeds and the JSON report is what counts.
    const std::vector<Case> cases = {
        {"extract, relative target, deleted current folder",
         "extract '" + (dir / "\\pkg.zip") + "' " + unique, true, 1,
         "tervalis-cli: extract: the current folder cannot be read\n"},
        {"fetch, deleted current folder", "fetch --local", true, 1,
         "tervalis-cli: fetch: the game folder cannot be determined\n"},
        {"fetch, data.txt is a folder", "fetch --local --game '" + (dir / "\\folder-record") + "'",
         false, 1, "", 103},
        {"fetch, game folder not UTF-8", "fetch --local --game '" + notUtf8 + "'", false, 1, "",
         103},
        {"extract, name with control characters", "extract steering.zip out", false, 1,
         "解压文件失败: \\x1b]0;owned\\x07\\xc2\\x9b"
         "2J/nul解压失败\n"},
        {"install, another run holds the folder", "install --game '" + held + "'", false,
         cli::kFolderInUse, inUse},
        {"uninstall, another run holds the folder", "uninstall --game '" + held + "'", false,
         cli::kFolderInUse, inUse},
        {"install, arcdps update cannot be written", "install --game '" + blocked + "' --select 0",
         false, 1, "安装失败!: 安装失败!失败项目数:1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because a case with a deleted current folder removes it from
        // inside the shell just before the program starts.
        createDirectories(gone);
        const Result result = c.deletedFolder
                                  ? runCli(c.arguments, gone, server, "rmdir '" + gone + "' && ")
                                  : runCli(c.arguments, dir.path(), server);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        if (c.fetchStatus >= 0) {
            // The last argument turns parse exceptions off: broken output gives a discarded value,
            // which the next line reports together with the text, instead of ending the whole
            // test.
            const auto json = nlohmann::json::parse(result.out, nullptr, false);
            ASSERT_FALSE(json.is_discarded()) << result.out;
            EXPECT_EQ(json["fetchStatus"], c.fetchStatus);
        }
        EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
        // The result is noted first, then the path is removed, and only then is it checked, so a
        // failing case does not leave files in the root folder for the next case to find.
        const bool escaped = platform::pathExists("/" + unique);
        std::filesystem::remove_all("/" + unique);
        EXPECT_FALSE(escaped);
    }
}

// A game folder of another user, its cache folder, or another user's lock
// file: the run is refused as one this user may not write in, naming what,
// before anything is deleted.
TEST(Cli, FolderOfAnotherUserIsRefusedAsNotWritable) {
    struct Case {
        std::string name;
        // Owned by the user the run is: the rest stays root's.
        std::vector<std::string> theirs;
        std::string named;
        bool lockFile = false;
    };
    const std::vector<Case> cases = {
        {"the game folder, without a cache folder", {}, ""},
        {"the cache folder", {""}, "\\Installcache", true},
        {"the lock file", {"", "\\Installcache"}, "\\Installcache\\install.lock", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir game;
        test::writeFile(game / "\\Gw2-64.exe", "game");
        test::writeFile(game / "\\addonLoader.dll", "the loader");
        createDirectories(game / "\\addons\\arcdps");
        createDirectories(game / "\\bin64");
        if (c.lockFile) {
            test::writeFile(game / "\\Installcache\\install.lock", "");
        }
        test::TempDir elsewhere;
        const std::optional<std::string> asPlayer = test::asOrdinaryUser(elsewhere.path());
        if (!asPlayer || asPlayer->empty()) {
            GTEST_SKIP() << "this needs root to run the program as the user nobody";
        }
        ASSERT_EQ(test::runShell("chmod -R go+rX '" + game.path() + "'").exitCode, 0);
        for (const std::string& theirs : c.theirs) {
            const std::string path = theirs.empty() ? game.path() : game / theirs;
            createDirectories(path);
            ASSERT_EQ(
                ::chown(path.c_str(), ::getpwnam("nobody")->pw_uid, ::getpwnam("nobody")->pw_gid),
                0)
                << path;
        }
        const auto before = test::folderContents(game.path());
        const Result refused = runCli("uninstall --game '" + game.path() + "'", "/", *asPlayer);
        EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
        const std::string named = c.named.empty() ? game.path() : game / c.named;
        EXPECT_NE(refused.err.find("游戏目录无法写入!: 本工具无法在游戏目录中写入文件:\r\n" +
                                   named + "\r\n"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(refused.err.find("同名"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out.find("删除"), std::string::npos) << refused.out;
        EXPECT_EQ(test::folderContents(game.path()), before);
    }
}

// A folder of the game that leads out of it refuses the run with exit 1, and
// the folder it leads to is left exactly as it was.
TEST(Cli, LinkOutOfTheGameFolderRefusesWithExitOne) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    for (const std::string command : {"install", "uninstall"}) {
        SCOPED_TRACE(command);
        test::TempDir game;
        test::TempDir outside;
        test::writeFile(game / "\\Gw2-64.exe", "game");
        // Each command gets the link at a folder it would work in: an install writes its settings
        // and packages to the cache, and an uninstall deletes the add-ons.
        const std::string link = command == "install" ? "\\Installcache" : "\\addons";
        // These are files a run following the link could change or delete: saved settings, a
        // cached package and a preset in the ReShade folder. Each has content of its own, so an
        // overwrite would show in the comparison at the end.
        test::writeFile(outside / "\\install.ini", "[general]\r\ndx11模式 = 1\r\n");
        test::writeFile(outside / "\\arcdps.zip", "another copy's package");
        test::writeFile(outside / "\\ReShade64\\DefaultPreset.ini", "the player's own preset");
        ASSERT_TRUE(test::makeFolderLink(outside.path(), game / link));
        const auto before = test::folderContents(outside.path());
        const std::string selection = command == "install" ? " --select 0,10" : "";
        const Result result = runCli(command + " --game '" + game.path() + "'" + selection, "/",
                                     environmentFor(repo));
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        // The message must name the link itself, not the folder it leads to, since the link is
        // what the player has to delete.
        EXPECT_NE(result.err.find("游戏目录中有指向外部的链接!: " + (game / link) +
                                  "\r\n指向游戏目录以外的位置\r\n请删除这个链接后再试!\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(test::folderContents(outside.path()), before);
    }
}

// Nothing is downloaded, and nothing in the game folder touched, unless there
// is a release record to install from and it has a package for every row.
TEST(Cli, InstallNeedsAReleaseWithAPackageForEveryRow) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::PackageServer& server = repo.start();
    HttpClient client;
    const std::string record =
        client.get(releaseRequestUrl(repo.source()), "Accept: */*", kReleaseRecordLimits).body;
    const std::string good = environmentFor(repo);
    const std::string unreachable = good + " TERVALIS_SERVICE_URL='http://127.0.0.1:1'";
    const std::string wrongOwner = good + " TERVALIS_OWNER='nobody'";
    test::PackageRepo empty;
    empty.start();
    struct Case {
        std::string name;
        std::string environment;
        std::string arguments;
        bool savedRecord;
        int exitCode;
        std::string err;
        std::string out;
        bool downloads;
        // What appears in a game folder where nothing is downloaded.
        std::vector<std::string> added = {};
    };
    const std::vector<Case> cases = {
        {"a good install", good, "--select 0,6", false, 0, "安装完成!", "Done: 4 items, 0 errors, ",
         true},
        {"an unreachable service", unreachable, "", false, 1,
         "获取api数据失败!连接返回代码:0\ntervalis-cli: nothing to install from: check the "
         "service address",
         "", false},
        {"a wrong owner", wrongOwner, "", false, 1,
         "获取api数据失败!连接返回代码:404\ntervalis-cli: nothing to install from", "", false},
        {"a row the release has no package for",
         good,
         "--select 0,5",
         false,
         1,
         "配装板插件: the release has no package for it\n",
         "Failed: 0 items, 1 error, ",
         false,
         {"Installcache"}},
        {"a release that names no package",
         environmentFor(empty),
         "",
         false,
         1,
         "tervalis-cli: install: the release names no package\n",
         "Failed: 0 items, 1 error, ",
         false,
         {"Installcache"}},
        {"the saved record, missing", unreachable, "--local", false, 1,
         "读取文件失败!\ntervalis-cli: nothing to install from: save the release record", "",
         false},
        {"the saved record", unreachable, "--local --select 0", true, 0, "安装完成!",
         "Done: 3 items, 0 errors, ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        if (c.savedRecord) {
            test::writeFile(game.dir / "\\Installcache\\data.txt", record);
        }
        const std::vector<std::string> before = game.contents();
        const int downloads = server.downloadRequests();
        const Result result = runWithoutPauses(
            "install --game '" + game.dir.path() + "' " + c.arguments, c.environment);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        EXPECT_EQ(server.downloadRequests() > downloads, c.downloads);
        if (c.exitCode != 0) {
            EXPECT_EQ(result.out.find("删除"), std::string::npos) << result.out;
            EXPECT_FALSE(platform::pathExists(game.dir / "\\addons"));
        }
        if (!c.downloads) {
            std::vector<std::string> expected = before;
            expected.insert(expected.end(), c.added.begin(), c.added.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(game.contents(), expected);
        }
    }
}

// A player who made the settings read-only keeps them: the install goes on,
// the save fails and says so, and the file stays as it was.
TEST(Cli, InstallLeavesReadOnlySettingsAsTheyAre) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    Game game;
    const std::string ini = game.dir / "\\Installcache\\install.ini";
    // The file has a byte order mark and a key of the player's own, so even a rewrite that kept
    // the known settings could be seen in the byte comparison.
    const std::string original = "\xEF\xBB\xBF[general]\r\n首次使用 = true\r\n自定义 = 1\r\n";
    test::writeFile(ini, original);
    // Root may write to files whatever their permission bits say, so the program has to run as
    // another user for the read-only mark to count. The returned text goes in front of the
    // program's name, after the assignments.
    const std::optional<std::string> asPlayer = test::asOrdinaryUser(game.dir.path());
    if (!asPlayer) {
        GTEST_SKIP() << "setpriv cannot switch to the user nobody here, and as root a "
                        "read-only file proves nothing";
    }
    ASSERT_TRUE(platform::setFileAttributes(ini, platform::kReadOnly));
    const Result result = runCli("install --game '" + game.dir.path() + "' --select 0", "/",
                                 environmentFor(repo) + *asPlayer);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // The line about the failed write stands between the start and the end line of the save: the
    // run reports it and carries on, and the exit code stays 0.
    EXPECT_NE(result.out.find("开始保存设置存档\n设置存档无法写入,保存失败!\n保存设置存档\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(test::readFile(ini), original);
    EXPECT_TRUE(test::isReadOnly(ini));
    // The settings are written by way of a second file ending in .tmp, and a failed save must not
    // leave it behind.
    EXPECT_FALSE(platform::pathExists(ini + ".tmp"));
    EXPECT_EQ(test::readFile(game.dir / "\\addons\\arcdps\\gw2addon_arcdps.dll"), "arcdps");
}

// A folder the install writes in that the player may not write in (another
// user's, or read-only): the install refuses before its first change, naming
// the folder, where the cleanup used to delete the old files first and the
// items failed after.
TEST(Cli, InstallRefusesFoldersThePlayerCannotWrite) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    struct Case {
        std::string name;
        std::string mode;
        // Relative path -> content, written before the run.
        std::vector<std::pair<std::string, std::string>> files;
        // Relative ("" is the game folder).
        std::string folder;
        // Another user's (root's) rather than read-only.
        bool othersFolder;
    };
    const std::vector<Case> cases = {
        {"dx9, bin64 is root's with an old d3d9.dll",
         "--dx 0",
         {{"\\bin64\\d3d9.dll", "loader-old9"}, {"\\bin64\\d3d9_arcdps_extras.dll", "old"}},
         "\\bin64",
         true},
        {"addons is root's",
         "--dx 1",
         {{"\\addons\\arcdps\\arcdps.ini", "settings"}},
         "\\addons",
         true},
        {"dx9, bin64 read-only and empty", "--dx 0", {}, "\\bin64", false},
        {"dx11, game folder read-only with an old addonLoader.dll and d3d11.dll",
         "--dx 1",
         {{"\\addonLoader.dll", "addon-loadeR"}, {"\\d3d11.dll", "loader-d3d1l"}},
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        for (const char* folder : {"\\Installcache", "\\addons", "\\bin64"}) {
            createDirectories(game.dir / folder);
        }
        for (const auto& [relative, content] : c.files) {
            test::writeFile(game.dir / relative, content);
        }
        const std::optional<std::string> asPlayer = test::asOrdinaryUser(game.dir.path());
        if (!asPlayer || (c.othersFolder && asPlayer->empty())) {
            GTEST_SKIP() << "setpriv cannot switch to the user nobody here, and as root a "
                            "folder of another user's proves nothing";
        }
        const std::string folder = c.folder.empty() ? game.dir.path() : game.dir / c.folder;
        if (c.othersFolder) {
            ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        } else {
            ASSERT_TRUE(platform::setFileAttributes(folder, platform::kReadOnly));
        }
        // Outside the cache, which holds the downloads.
        const auto outsideCache = [&game] {
            auto contents = test::folderContents(game.dir.path());
            for (auto it = contents.begin(); it != contents.end();) {
                it = it->first.rfind("Installcache", 0) == 0 ? contents.erase(it) : std::next(it);
            }
            return contents;
        };
        const auto before = outsideCache();
        const Result result =
            runWithoutPauses("install --game '" + game.dir.path() + "' " + c.mode + " --select 0",
                             environmentFor(repo) + *asPlayer);
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_NE(result.err.find("游戏目录无法写入!: 本工具无法在游戏目录中写入文件:\r\n" +
                                  folder + "\r\n"),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.out.find("无法在游戏目录中写入文件:" + folder + ",已取消\n"),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.err.find("tervalis-cli: install: this user may not write in " + folder +
                                  ", where the install writes; nothing in the game folder was "
                                  "changed\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.out.find("开始清理文件"), std::string::npos) << result.out;
        EXPECT_EQ(outsideCache(), before);
        const Result dry =
            runCli("install --dry-run --game '" + game.dir.path() + "' " + c.mode + " --select 0",
                   "/", environmentFor(repo) + *asPlayer);
        EXPECT_EQ(dry.exitCode, 1) << dry.out << dry.err;
        EXPECT_NE(dry.err.find("this user may not write in " + folder + ","), std::string::npos)
            << dry.err;
        test::runShell("chmod -R u+w '" + game.dir.path() + "'");
    }
}

// What a player watching a terminal sees: each download on one line that is
// rewritten as it moves, then the summary. A script reading a pipe gets whole
// lines only.
TEST(Cli, ProgressLineOnATerminalWholeLinesThroughAPipe) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::ServerOptions options;
    options.fault = tools::Fault::DownloadTrickle;
    options.faultFile = "arcdps.zip";
    options.faultIntervalMs = 10;
    repo.start(options);
    const RemoteSource source = repo.source();
    const std::vector<std::string> environment = {
        "TERVALIS_SERVICE_URL=" + source.serviceUrl, "TERVALIS_OWNER=" + source.owner,
        "TERVALIS_REPO=" + source.repo, "TERVALIS_ACCESS_TOKEN=" + source.accessToken,
        "TERVALIS_ARCHIVE_URL=" + source.archiveUrl};

    Game onTerminal;
    const Result terminal = runCliOnTerminal(
        {"install", "--game", onTerminal.dir.path(), "--select", "0"}, environment);
    EXPECT_EQ(terminal.exitCode, 0) << terminal.out;
    EXPECT_NE(terminal.out.find("\rARCDPS插件  "), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find(" B/s"), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("ARCDPS插件下载完成\n"), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("\nDone: 3 items, 0 errors, "), std::string::npos);

    Game throughPipe;
    const Result pipe = runWithoutPauses(
        "install --game '" + throughPipe.dir.path() + "' --select 0", environmentFor(repo));
    EXPECT_EQ(pipe.exitCode, 0) << pipe.err;
    EXPECT_EQ(pipe.out.find('\r'), std::string::npos) << pipe.out;
    EXPECT_NE(pipe.out.find("ARCDPS插件下载完成\n"), std::string::npos);
    EXPECT_NE(pipe.out.find("\nDone: 3 items, 0 errors, "), std::string::npos);

    Game quietly;
    const Result quiet = runWithoutPauses(
        "install --quiet --game '" + quietly.dir.path() + "' --select 0", environmentFor(repo));
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out.rfind("Done: 3 items, 0 errors, ", 0), 0u) << quiet.out;
    EXPECT_NE(quiet.err.find("安装完成!: "), std::string::npos);
}

}  // namespace
}  // namespace tervalis

namespace tervalis {
namespace {

// Every path of a game folder but the cache, with what it holds: the
// folder's state as a player's files would show it.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> paths;
    const std::filesystem::path root(folder);
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string relative = std::filesystem::relative(it->path(), root).string();
        // The cache is the tool's own, but for the entry files waiting while
        // switched off.
        if (relative.rfind("Installcache", 0) == 0 &&
            relative.rfind("Installcache/switched-off", 0) != 0) {
            if (relative != "Installcache") {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (it->is_symlink()) {
            paths[relative] = "link " + std::filesystem::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            paths[relative] = "folder";
        } else {
            paths[relative] = std::to_string(it->file_size()) + " " +
                              md5OfFile(it->path().string()).value_or("unreadable");
        }
    }
    return paths;
}

void copyTree(const std::string& from, const std::string& to) {
    // The old copy is removed first: a copy laid over the remains of a cut run would keep files
    // which the prepared folder does not have. Links are copied as links rather than followed.
    std::filesystem::remove_all(to);
    std::filesystem::copy(
        from, to,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
}

// A prepared game folder, installed once as the case says, with the player's
// own add-on settings beside what the tool placed, and the release record
// saved for --local, so that runs need no server.
struct PreparedGame {
    PreparedGame(test::PackageRepo& repo, const std::string& firstRun) {
        test::writeFile(game / "\\Gw2-64.exe", "game");
        HttpClient client;
        test::writeFile(
            game / "\\Installcache\\data.txt",
            client.get(releaseRequestUrl(repo.source()), "Accept: */*", kReleaseRecordLimits).body);
        // One command, or several with '|' between them.
        std::istringstream commands(firstRun);
        std::string command;
        while (std::getline(commands, command, '|')) {
            const Result first = runCli(command + " --game '" + game.path() + "'", "/",
                                        environmentFor(repo) + " TERVALIS_TEST_NO_PAUSES=1", "",
                                        TERVALIS_CRASHABLE_CLI_PATH);
            EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
        }
        test::writeFile(game / "\\addons\\arcdps\\arcdps.ini", "player's arcdps settings");
        test::writeFile(game / "\\addons\\sct\\sct.json", "player's sct settings");
        test::writeFile(game / "\\addons\\ReShade64\\MyPreset.ini", "player's preset");
    }
    test::TempDir game;
};

// Cuts the run short after each change it makes, in turn (a sample of them
// under the sanitizers), and puts the folder back: every time, the folder is
// exactly as it was before the run. Gives the number of changes the run makes.
int sweepCrashPoints(const test::PackageRepo& repo, const PreparedGame& prepared,
                     const std::string& run) {
    const auto before = snapshot(prepared.game.path());
    test::TempDir work;
    const std::string game = work / "\\game";
    test::CutSweep cuts;
    // next() gives the number of the change to cut after, and 0 ends the loop. How many changes a
    // run makes is not known beforehand, so the sweep learns it from the first run that gets to
    // its end.
    while (const int after = cuts.next()) {
        SCOPED_TRACE("cut after change " + std::to_string(after));
        // Each cut starts from a fresh copy of the prepared folder, so what one cut and its
        // recovery leave behind cannot influence the next.
        copyTree(prepared.game.path(), game);
        const Result cut = runCli(run + " --game '" + game + "'", "/",
                                  environmentFor(repo) + " TERVALIS_TEST_NO_PAUSES=1" +
                                      " TERVALIS_TEST_CRASH_AT=change:" + std::to_string(after),
                                  "", TERVALIS_CRASHABLE_CLI_PATH);
        // 99 is the exit code of a run that ended itself at the chosen point. Anything else means
        // the point lies beyond the last change; the run must then have finished normally, and the
        // sweep is told so.
        if (cut.exitCode != 99) {
            EXPECT_EQ(cut.exitCode, 0) << cut.out << cut.err;
            cuts.ranToTheEnd();
            continue;
        }
        cuts.cutShort();
        // The recovery runs without the crash variable, so nothing cuts it short. It has to say
        // that it found an unfinished run, and then the whole folder must match the snapshot taken
        // before the sweep.
        const Result recovered = runCli("rollback --game '" + game + "'", "/");
        EXPECT_EQ(recovered.exitCode, 0) << recovered.out << recovered.err;
        EXPECT_NE(recovered.out.find("发现上次未完成的安装或卸载"), std::string::npos);
        EXPECT_EQ(snapshot(game), before);
        // Stops at the first failure, since the remaining cuts would likely repeat it, each at the
        // cost of a copy and two program runs.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    return cuts.places();
}

// The standard packages, and SCT and d912pxy, whose d3d9.dll the release
// names as current, so that a second install asks whether to reinstall it.
void addCrashCasePackages(test::PackageRepo& repo) {
    repo.addStandardPackages();
    // Beside its DLL, a file of its own that no cleanup list names.
    repo.addZip(1, "sct.zip", {{"d3d9_arcdps_sct.dll", "ext-1"}, {"sct_readme.txt", "readme"}});
    const std::string proxy = "d912pxy-d3d9";
    repo.addZip(9, "d912pxy.zip",
                {{"d912pxy/"},
                 {"d912pxy/gw2addon_d912pxy.dll", "d912pxy"},
                 {"d912pxy/dll/release/d3d9.dll", proxy},
                 {"d912pxy/shaders/cache.bin", "shader cache"}});
    Md5 digest;
    digest.update(proxy.data(), proxy.size());
    repo.addIndexLine("dxmd5 " + md5Text(digest.finish()));
}

// The paths a dry run says it would create, delete, move aside or give new bytes, relative
// to the game folder as snapshot names them.
std::set<std::string> listedChanges(const std::string& out, const std::string& game) {
    std::set<std::string> paths;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(": ");
        const std::string kind = line.substr(0, colon);
        if (kind != "would create" && kind != "would delete" && kind != "would replace" &&
            kind != "would move aside") {
            continue;
        }
        std::string path = line.substr(colon + 2);
        const auto mark = path.rfind(" (");
        if (kind == "would replace" && path.substr(mark) == " (same bytes)") {
            continue;
        }
        if (mark != std::string::npos) {
            path.resize(mark);
        }
        path = path.substr(game.size() + 1);
        if (path.back() == '/') {
            path.pop_back();
        }
        paths.insert(path);
    }
    return paths;
}

// The paths that differ between two snapshots.
std::set<std::string> changedPaths(const std::map<std::string, std::string>& before,
                                   const std::map<std::string, std::string>& after) {
    // The first loop finds paths that are gone or hold something else, the second finds new ones.
    // With {a: 1, b: 2} before and {b: 3, c: 4} after, the result is a, b and c. A folder whose
    // files changed is not listed itself, because its description stays "folder".
    std::set<std::string> paths;
    for (const auto& [path, content] : before) {
        const auto found = after.find(path);
        if (found == after.end() || found->second != content) {
            paths.insert(path);
        }
    }
    for (const auto& [path, content] : after) {
        if (before.count(path) == 0) {
            paths.insert(path);
        }
    }
    return paths;
}

// Moves a folder of the game aside and leaves a link in its place that leads
// to it: the link stays inside the game folder.
void linkInPlaceOf(const std::string& game, const std::string& folder) {
    const std::filesystem::path place = game + "/" + folder;
    const std::filesystem::path store = place.string() + "-store";
    std::filesystem::rename(place, store);
    std::filesystem::create_directory_symlink(store.filename(), place);
}

// A dry run writes nothing, not even the cache folder's files, and names
// exactly the paths the run then changes outside the cache folder, as the
// install will meet the folder: a file the player made read-only or a folder
// where a file goes, which stay, links inside the game folder, empty folders
// a package brings, the package the release names for d912pxy on its own.
// Where the install refuses (a folder the player may not write in), the dry
// run refuses with its words and its code.
TEST(Cli, DryRunListsExactlyThePathsTheInstallChanges) {
    test::PackageRepo repo;
    addCrashCasePackages(repo);
    repo.start();
    // A release that names d912pxy otherwise, and an extension whose package
    // brings an empty folder.
    test::PackageRepo renamed;
    renamed.addStandardPackages();
    renamed.addZip(1, "sct.zip", {{"d3d9_arcdps_sct.dll", "ext-1"}, {"sct-logs/"}});
    renamed.addZip(9, "d912pxy_v2.zip",
                   {{"d912pxy/gw2addon_d912pxy.dll", "d912pxy v2"},
                    {"d912pxy/dll/release/d3d9.dll", "d912pxy-d3d9 v2"}});
    renamed.start();
    struct Case {
        std::string name;
        test::PackageRepo& repo;
        std::string first;
        std::string second;
        // Given other bytes and made read-only before the second run, which
        // is then an ordinary player's: the extraction fails there.
        std::string readOnly = "";
        // Run between the two.
        std::string between = "";
        // What the player does to the folder before the second run.
        std::function<void(const std::string& game)> prepare = {};
        // Handed to root before the second run, which is then an ordinary player's.
        std::string othersFolder = "";
        int exitCode = 0;
        // A line of the dry run ("{game}" is the game folder).
        std::string says = "";
        // What the install and the dry run say as they refuse, changing nothing.
        std::string refusal = "";
    };
    const auto cases = std::vector<Case>{
        {"dx9 with d912pxy, then dx11", repo, "install --dx 0 --select 0,1,9,10",
         "install --dx 1 --select 0,1,10"},
        {"dx11, then troubleshooting", repo, "install --dx 1 --select 0,1,10",
         "install --dx 1 --select 0,1,10 --troubleshoot"},
        {"current d912pxy, reinstalled", repo, "install --dx 0 --select 0,1,9,10",
         "install --dx 0 --select 0,1,9,10 --yes"},
        {"current d912pxy, kept", repo, "install --dx 0 --select 0,1,9,10",
         "install --dx 0 --select 0,1,9,10 --no"},
        {"d912pxy from add-on to its own", repo, "install --dx 0 --select 0,9,10",
         "install --dx 0 --select 9,10"},
        {"a read-only file of an extension",
         repo,
         "install --dx 0 --select 0,1,10",
         "install --dx 0 --select 0,1,10",
         "addons/arcdps/sct_readme.txt",
         "",
         {},
         "",
         1,
         "would fail to change: {game}/addons/arcdps/sct_readme.txt (read-only"},
        {"switched off, then dx11",
         repo,
         "install --dx 0 --select 0,1,9,10",
         "install --dx 1 --select 0,1,10",
         "",
         "disable",
         {},
         "",
         0,
         "would move aside: {game}/Installcache/switched-off/"},
        {"a folder where the loader goes", repo, "install --dx 0 --select 0,1,10",
         "install --dx 0 --select 0,1,10", "", "",
         [](const std::string& game) {
             std::filesystem::remove(game + "/bin64/d3d9.dll");
             test::writeFile(game + "/bin64/d3d9.dll/mine.txt", "the player's");
         },
         "", 1, "would fail to change: {game}/bin64/d3d9.dll/ (a folder where a file goes"},
        // A link the run goes through, and one its cleanup deletes alone.
        {"links inside the game folder", repo, "install --dx 0 --select 0,1,10",
         "install --dx 0 --select 0,1,10", "", "",
         [](const std::string& game) {
             linkInPlaceOf(game, "addons/arcdps");
             linkInPlaceOf(game, "addons/ReShade64");
         },
         "", 0, "would delete: {game}/addons/ReShade64 (a link"},
        {"a file where ReShade's folder goes, a link that leads nowhere where a file goes", repo,
         "install --dx 0 --select 0,1,10", "install --dx 0 --select 0,1,10", "", "",
         [](const std::string& game) {
             std::filesystem::remove_all(game + "/addons/ReShade64");
             test::writeFile(game + "/addons/ReShade64", "the player's");
             std::filesystem::remove(game + "/addons/arcdps/d3d9_arcdps_sct.dll");
             std::filesystem::create_symlink("gone.dll",
                                             game + "/addons/arcdps/d3d9_arcdps_sct.dll");
         },
         "", 1, "would fail to change: {game}/addons/ReShade64 (a file where a folder goes"},
        {"d912pxy on its own, its package named otherwise",
         renamed,
         "install --dx 0 --select 0,9,10",
         "install --dx 0 --select 9,10",
         "",
         "",
         {},
         "",
         0,
         "from the cache: d912pxy_v2.zip"},
        {"an empty folder of a package", renamed, "install --dx 1 --select 0,1",
         "install --dx 1 --select 0,1", "", "",
         [](const std::string& game) { std::filesystem::remove(game + "/addons/arcdps/sct-logs"); },
         "", 0, "would create: {game}/addons/arcdps/sct-logs/"},
        {"bin64 another user's",
         repo,
         "install --dx 0 --select 0,1,10",
         "install --dx 0 --select 0,1,10",
         "",
         "",
         {},
         "bin64",
         1,
         "",
         "游戏目录无法写入!: 本工具无法在游戏目录中写入文件:\r\n{game}/bin64\r\n"},
    };
    const auto inGame = [](std::string text, const std::string& game) {
        const auto at = text.find("{game}");
        return at == std::string::npos ? text : text.replace(at, 6, game);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedGame prepared(c.repo, c.first);
        const std::string game = prepared.game.path();
        const std::string run = c.second + " --local --game '" + game + "'";
        if (!c.between.empty()) {
            ASSERT_EQ(runCli(c.between + " --game '" + game + "'", "/").exitCode, 0);
        }
        if (c.prepare) {
            c.prepare(game);
        }
        std::string asPlayer;
        if (!c.readOnly.empty() || !c.othersFolder.empty()) {
            const std::string locked = game + "/" + c.readOnly;
            if (!c.readOnly.empty()) {
                test::writeFile(locked, "the player's own build");
            }
            const auto ordinary = test::asOrdinaryUser(game);
            if (!ordinary || (!c.othersFolder.empty() && ordinary->empty())) {
                GTEST_SKIP() << "setpriv cannot switch to the user nobody here, and as root a "
                                "read-only file or another user's folder proves nothing";
            }
            asPlayer = *ordinary;
            if (!c.readOnly.empty()) {
                ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
            } else {
                const std::string folder = game + "/" + c.othersFolder;
                ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
                ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
            }
        }
        const auto untouched = test::folderContents(game);
        const Result dry = runCli(run + " --dry-run", "/", asPlayer);
        ASSERT_EQ(dry.exitCode, c.refusal.empty() ? 0 : 1) << dry.out << dry.err;
        EXPECT_EQ(test::folderContents(game), untouched);
        EXPECT_NE(dry.out.find("from the cache: peizi.zip"), std::string::npos) << dry.out;
        EXPECT_EQ(dry.out.find("would move aside: ") != std::string::npos, !c.between.empty())
            << dry.out;
        EXPECT_EQ(dry.out.find("would ask: ") != std::string::npos,
                  c.second.find("--yes") != std::string::npos ||
                      c.second.find("--no") != std::string::npos);
        EXPECT_EQ(dry.out.find("would fail to change: ") != std::string::npos,
                  c.exitCode != 0 && c.refusal.empty())
            << dry.out;
        EXPECT_NE(dry.out.find(inGame(c.says, game)), std::string::npos) << dry.out;
        EXPECT_EQ(dry.out.find("\nnot judged, as the moment of the install decides them: ") !=
                      std::string::npos,
                  c.refusal.empty())
            << dry.out;

        const auto before = snapshot(game);
        const Result real = runWithoutPauses(run, asPlayer);
        EXPECT_EQ(real.exitCode, c.exitCode) << real.out << real.err;
        EXPECT_EQ(listedChanges(dry.out, game), changedPaths(before, snapshot(game))) << dry.out;
        if (!c.refusal.empty()) {
            EXPECT_EQ(changedPaths(before, snapshot(game)), std::set<std::string>{});
            for (const Result* said : {&dry, &real}) {
                EXPECT_NE(said->err.find(inGame(c.refusal, game)), std::string::npos) << said->err;
            }
        }
    }
}

// Without every package in the cache, or without an answer to the question it
// would ask, a dry run says so and writes nothing.
TEST(Cli, DryRunRefusesWhatItCannotTell) {
    test::PackageRepo repo;
    addCrashCasePackages(repo);
    repo.start();
    // Three folders for three reasons to refuse: one fully installed with its packages cached, one
    // with the record alone, and one with an interrupted run. They are declared before the cases
    // because each case holds a reference to its folder.
    const PreparedGame cached(repo, "install --dx 0 --select 0,1,9,10");
    const PreparedGame empty(repo, "");
    // A run cut short leaves its journal open for the next run to put back.
    const PreparedGame cut(repo, "");
    ASSERT_EQ(runCli("install --local --dx 1 --select 0 --game '" + cut.game.path() + "'", "/",
                     "TERVALIS_TEST_NO_PAUSES=1 TERVALIS_TEST_CRASH_AT=change:3", "",
                     TERVALIS_CRASHABLE_CLI_PATH)
                  .exitCode,
              99);
    struct Case {
        std::string name;
        const PreparedGame& game;
        std::string run;
        int exitCode;
        std::string says;
    };
    // An unanswered question counts as a wrong call and gives 2, because adding --yes or --no to
    // the command cures it. Missing packages and an open journal depend on the folder and give 1.
    const std::vector<Case> cases = {
        {"nothing cached", empty, "install --dx 1 --select 0,10", 1, "would download: arcdps.zip"},
        {"question unanswered", cached, "install --dx 0 --select 0,1,9,10", 2, "say --yes"},
        {"journal open", cut, "install --dx 1 --select 0", 1, "journal is open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string game = c.game.game.path();
        const auto untouched = test::folderContents(game);
        const Result dry = runCli(c.run + " --local --dry-run --game '" + game + "'", "/");
        EXPECT_EQ(dry.exitCode, c.exitCode) << dry.out << dry.err;
        // Some of these messages belong to the report and some to the errors, so both streams are
        // searched together.
        EXPECT_NE((dry.out + dry.err).find(c.says), std::string::npos) << dry.out << dry.err;
        EXPECT_EQ(test::folderContents(game), untouched);
    }
}

// Where the install refuses before it changes anything (the date gate, a
// folder of the game that leads out of it), the dry run refuses with the same
// words and the same exit code, and lists nothing.
TEST(Cli, DryRunRefusesWhereTheInstallRefuses) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    // A later line wins: a gate no day of the year reaches.
    repo.addIndexLine("date 2999 11 32");
    repo.start();
    test::TempDir outside;
    struct Case {
        std::string name;
        std::function<void(const std::string& game)> prepare;
        // Said by both runs on standard error ("{game}" is the game folder).
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"the date gate", {}, "请在 12月32日 游戏更新后安装\n非美服客户端 提前安装后果自负!"},
        {"addons leads out of the game folder",
         [&outside](const std::string& game) {
             std::filesystem::rename(game + "/addons", outside / "\\addons");
             ASSERT_TRUE(test::makeFolderLink(outside / "\\addons", game + "/addons"));
         },
         "游戏目录中有指向外部的链接!: "
         "{game}/addons\r\n指向游戏目录以外的位置\r\n请删除这个链接后再试!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedGame prepared(repo, "install --early --dx 1 --select 0,10");
        const std::string game = prepared.game.path();
        const std::string early = c.prepare ? " --early" : "";
        if (c.prepare) {
            c.prepare(game);
        }
        std::string refusal = c.refusal;
        if (const auto at = refusal.find("{game}"); at != std::string::npos) {
            refusal.replace(at, 6, game);
        }
        const std::string run =
            "install --local --dx 1 --select 0,10 --game '" + game + "'" + early;
        const auto before = test::folderContents(game);
        const auto beyond = test::folderContents(outside.path());
        const Result dry = runCli(run + " --dry-run", "/");
        EXPECT_EQ(dry.exitCode, 1) << dry.out << dry.err;
        EXPECT_NE(dry.err.find(refusal), std::string::npos) << dry.err;
        EXPECT_EQ(dry.out.find("would "), std::string::npos) << dry.out;
        EXPECT_EQ(test::folderContents(game), before);
        const Result real = runWithoutPauses(run);
        EXPECT_EQ(real.exitCode, 1) << real.out << real.err;
        EXPECT_NE(real.err.find(refusal), std::string::npos) << real.err;
        EXPECT_EQ(test::folderContents(outside.path()), beyond);
    }
}

TEST(CrashSafety, EveryCutInstallOrUninstallIsPutBack) {
    test::PackageRepo repo;
    addCrashCasePackages(repo);
    repo.start();
    const std::string dx9 = "install --local --yes --dx 0 --select 0,1,6,7,9,10";
    struct Case {
        std::string name;
        std::string firstRun;
        std::string run;
    };
    const std::vector<Case> cases = {
        {"dx9 with d912pxy over dx11", "install --local --dx 1 --select 0,6,10", dx9},
        {"dx9 again, d912pxy reinstalled", dx9, dx9},
        {"uninstall", dx9, "uninstall"},
        // The waiting entry files move into the run's store first.
        {"switched off, then dx9 again", dx9 + "|disable", dx9},
        {"switched off, then uninstall", dx9 + "|disable", "uninstall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedGame prepared(repo, c.firstRun);
        EXPECT_GT(sweepCrashPoints(repo, prepared, c.run), 10);
    }
}

// A finished run is kept as the undo: rollback gives the earlier tree back
// byte for byte, settings files included, and leaves what came later at paths
// the run never touched.
TEST(CrashSafety, RollbackUndoesTheLastInstallAndUninstall) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    const std::string install = "install --local --yes --dx 0 --select 0,6,10";
    PreparedGame prepared(repo, "install --local --dx 1 --select 0,7");
    const std::string game = prepared.game.path();
    // The undo must lead back to this state: the earlier DX11 install together with the settings
    // that PreparedGame added after it.
    const auto beforeInstall = snapshot(game);
    const std::string env = environmentFor(repo) + " TERVALIS_TEST_NO_PAUSES=1";
    ASSERT_EQ(runCli(install + " --game '" + game + "'", "/", env, "", TERVALIS_CRASHABLE_CLI_PATH)
                  .exitCode,
              0);
    const auto installed = snapshot(game);
    // Made after the install, so the journal knows nothing of it. Its folder is new as well, which
    // accounts for the two extra paths expected after the dry run.
    test::writeFile(prepared.game / "\\addons\\arcdps\\arcdps.cbtlogs\\fight.zevtc", "later");

    const Result dry = runCli("rollback --dry-run --game '" + game + "'", "/");
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_NE(dry.out.find("would put back: "), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("stays, not touched by that run: "), std::string::npos) << dry.out;
    EXPECT_EQ(snapshot(game).size(), installed.size() + 2);

    const Result undo = runCli("rollback --game '" + game + "'", "/");
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    // The expected result is the old tree plus the two later paths. The file's description is read
    // from the folder as it is now; if the undo had deleted the file, the lookup would give an
    // empty text and the comparison would still fail on the missing path.
    auto expected = beforeInstall;
    expected["addons/arcdps/arcdps.cbtlogs"] = "folder";
    expected["addons/arcdps/arcdps.cbtlogs/fight.zevtc"] =
        snapshot(game)["addons/arcdps/arcdps.cbtlogs/fight.zevtc"];
    EXPECT_EQ(snapshot(game), expected);

    // An undo is used up by being carried out: it goes back one run, and a second call has nothing
    // left to work with.
    const Result again = runCli("rollback --game '" + game + "'", "/");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("there is no last install or uninstall to undo"), std::string::npos)
        << again.err;

    ASSERT_EQ(runCli(install + " --game '" + game + "'", "/", env, "", TERVALIS_CRASHABLE_CLI_PATH)
                  .exitCode,
              0);
    // The second half undoes an uninstall, so the state to return to is this one, with the add-ons
    // in place. The install before it is not undone, because just the last run is kept.
    const auto reinstalled = snapshot(game);
    ASSERT_EQ(runCli("uninstall --game '" + game + "'", "/", env, "", TERVALIS_CRASHABLE_CLI_PATH)
                  .exitCode,
              0);
    EXPECT_FALSE(platform::pathExists(prepared.game / "\\addons"));
    ASSERT_EQ(runCli("rollback --game '" + game + "'", "/").exitCode, 0);
    EXPECT_EQ(snapshot(game), reinstalled);
    // The uninstall took the whole addons folder, with the player's settings in it. Reading the
    // file itself shows that its text came back.
    EXPECT_EQ(test::readFile(prepared.game / "\\addons\\arcdps\\arcdps.ini"),
              "player's arcdps settings");
}

}  // namespace
}  // namespace tervalis

namespace tervalis {
namespace {

// A file the system refuses to delete (its folder is read-only to an ordinary
// player) stays: the install refuses before its first change, naming the
// folder, rather than moving it aside to replace it.
TEST(CrashSafety, AFileThatMayNotBeDeletedStays) {
    test::PackageRepo repo;
    addCrashCasePackages(repo);
    repo.start();
    PreparedGame prepared(repo, "");
    const std::string proxy = prepared.game / "\\bin64\\d3d9.dll";
    test::writeFile(proxy, "a proxy the player placed");
    const std::optional<std::string> asPlayer = test::asOrdinaryUser(prepared.game.path());
    if (!asPlayer) {
        GTEST_SKIP() << "setpriv cannot switch to the user nobody here, and as root a "
                        "read-only folder proves nothing";
    }
    ASSERT_EQ(::chmod((prepared.game / "\\bin64").c_str(), 0555), 0);
    const Result result =
        runCli("install --local --select 0 --game '" + prepared.game.path() + "'", "/",
               environmentFor(repo) + " TERVALIS_TEST_NO_PAUSES=1" + *asPlayer, "",
               TERVALIS_CRASHABLE_CLI_PATH);
    ::chmod((prepared.game / "\\bin64").c_str(), 0755);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(
        result.out.find("无法在游戏目录中写入文件:" + (prepared.game / "\\bin64") + ",已取消\n"),
        std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("删除"), std::string::npos) << result.out;
    EXPECT_EQ(test::readFile(proxy), "a proxy the player placed");
}

// Ctrl+C or a termination signal stops the run at its next step, puts the
// folder back, and ends with the signal's exit code.
TEST(CrashSafety, SignalsStopTheRunAndPutTheFolderBack) {
    test::PackageRepo repo;
    addCrashCasePackages(repo);
    tools::ServerOptions options;
    options.fault = tools::Fault::DownloadStall;
    options.faultFile = "sct.zip";
    repo.start(options);
    for (const auto& [signal, code] :
         {std::pair<std::string, int>{"INT", 130}, {"TERM", 143}, {"HUP", 143}}) {
        SCOPED_TRACE(signal);
        PreparedGame prepared(repo, "");
        const auto before = snapshot(prepared.game.path());
        // The stalled download holds the run until the signal comes.
        const Result stopped =
            runCli("install --select 0,1 --game '" + prepared.game.path() + "'", "/",
                   environmentFor(repo) +
                       " TERVALIS_TEST_NO_PAUSES=1 timeout --preserve-status -s " + signal + " 3",
                   "", TERVALIS_CRASHABLE_CLI_PATH);
        EXPECT_EQ(stopped.exitCode, code) << stopped.out << stopped.err;
        EXPECT_NE(stopped.err.find("stopped; the game folder is as it was before"),
                  std::string::npos)
            << stopped.err;
        EXPECT_EQ(stopped.out.find("Failed: "), std::string::npos) << "a stop is no failure";
        EXPECT_EQ(snapshot(prepared.game.path()), before);
    }
}

}  // namespace
}  // namespace tervalis

namespace tervalis {
namespace {

// A game folder after an install of DX9 over an earlier DX11 one: the undo has
// files it moved aside, files it wrote, and the player's settings beside them.
struct InstalledGame {
    explicit InstalledGame(test::PackageRepo& repo)
        : prepared(repo, "install --local --dx 1 --select 0,7"),
          game(prepared.game.path()),
          before(snapshot(game)) {
        // The DX9 install runs in the body, after the initialisers have taken the snapshot of the
        // DX11 state. That makes before what an undo must restore, and installed what a refused
        // undo must leave alone.
        const Result install = runCli(
            "install --local --yes --dx 0 --select 0,6,10 --game '" + game + "'", "/",
            environmentFor(repo) + " TERVALIS_TEST_NO_PAUSES=1", "", TERVALIS_CRASHABLE_CLI_PATH);
        EXPECT_EQ(install.exitCode, 0) << install.out << install.err;
        installed = snapshot(game);
    }
    // The prefix holds assignments for the shell. The program is the shipped one unless a test
    // asks for the other build, which it needs for the crash points to be obeyed.
    Result rollback(const std::string& flags, const std::string& prefix = "",
                    const char* program = TERVALIS_CLI_PATH) const {
        return runCli("rollback " + flags + " --game '" + game + "'", "/", prefix, "", program);
    }
    std::string path(const std::string& relative) const { return prepared.game / relative; }
    // The order of these members matters: they are initialised from top to bottom, game takes its
    // path from prepared, and before is read from the folder named by game.
    PreparedGame prepared;
    std::string game;
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> installed;
};

// The undo refuses, names what is wrong and changes nothing whenever it could
// lose a file; the dry run says the same without writing.
TEST(CrashSafety, UndoHazardsRefuseAndChangeNothing) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    struct Case {
        std::string name;
        std::function<void(const InstalledGame&)> hazard;
        std::string flags;
        int exitCode;
        std::string said;  // part of the output or the error
    };
    const std::string dll = "\\addons\\arcdps\\gw2addon_arcdps.dll";
    // A change to an installed file, a new file where the run had deleted one, and gaps in the
    // store each leave some file that a plain undo would lose or could not restore. d3d11.dll
    // stands for the second kind: the DX11 install placed it and the DX9 install removed it. The
    // dry run reports the same trouble but ends with 0, since reporting is its job.
    const std::vector<Case> cases = {
        {"a file the run wrote, changed since",
         [&](const InstalledGame& g) { test::writeFile(g.path(dll), "a newer arcdps"); }, "", 1,
         "已改动:" + std::string("addons/arcdps/gw2addon_arcdps.dll")},
        {"a file at a path the run deleted",
         [&](const InstalledGame& g) { test::writeFile(g.path("\\d3d11.dll"), "made later"); }, "",
         1, "已改动:d3d11.dll"},
        {"changed, dry run", [&](const InstalledGame& g) { test::writeFile(g.path(dll), "newer"); },
         "--dry-run", 0, "changed since that run: addons/arcdps/gw2addon_arcdps.dll"},
        {"the store deleted",
         [](const InstalledGame& g) { std::filesystem::remove_all(g.path("\\Installcache\\rb")); },
         "", 1, "缺少:"},
        {"one stored file missing",
         [](const InstalledGame& g) { std::filesystem::remove(g.path("\\Installcache\\rb\\1")); },
         "", 1, "缺少:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstalledGame game(repo);
        c.hazard(game);
        // Taken after the hazard is applied, so that the refusal is measured against the damaged
        // folder and not against the fresh install.
        const auto hazardous = snapshot(game.game);
        const std::string journal = test::readFile(game.path("\\Installcache\\journal.txt"));
        const Result undo = game.rollback(c.flags);
        EXPECT_EQ(undo.exitCode, c.exitCode) << undo.out << undo.err;
        EXPECT_NE((undo.out + undo.err).find(c.said), std::string::npos) << undo.out << undo.err;
        EXPECT_EQ(snapshot(game.game), hazardous);
        // The journal is compared byte for byte because snapshots skip the cache folder. An
        // unchanged journal means the undo is still on offer once the player has dealt with the
        // trouble.
        EXPECT_EQ(test::readFile(game.path("\\Installcache\\journal.txt")), journal);
    }
}

// With --force the newer file is kept beside its path, under a name no loader
// takes, and the run is undone; the doctor's "kept" files are the player's.
TEST(CrashSafety, ForcedUndoKeepsTheNewerFileBeside) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    InstalledGame game(repo);
    test::writeFile(game.path("\\addons\\arcdps\\gw2addon_arcdps.dll"), "a newer arcdps");
    const Result undo = game.rollback("--force");
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    auto after = snapshot(game.game);
    std::string keptPath;
    // The kept file is taken out of the map so that the rest can be compared with the earlier
    // state as a whole. erase returns the next entry, which is why the loop advances by hand.
    for (auto it = after.begin(); it != after.end();) {
        if (it->first.find(".tervalis-kept-") != std::string::npos) {
            keptPath = it->first;
            it = after.erase(it);
        } else {
            ++it;
        }
    }
    EXPECT_EQ(after, game.before);
    ASSERT_FALSE(keptPath.empty());
    EXPECT_EQ(keptPath.rfind("addons/arcdps/gw2addon_arcdps.dll.tervalis-kept-", 0), 0u);
    // A loader looks for names ending in .dll. The kept file has its mark at the end, after the
    // old name, so it stays in the same folder without being loaded.
    EXPECT_NE(keptPath.substr(keptPath.size() - 4), ".dll");
    EXPECT_EQ(test::readFile(game.game + "/" + keptPath), "a newer arcdps");
    EXPECT_NE(undo.out.find("kept beside as: " + keptPath), std::string::npos) << undo.out;
}

// Another run holding the folder, a damaged journal and a dry run beside a run
// cut short: each says so with its own exit code and writes nothing.
TEST(CrashSafety, RollbackRefusalsAndTheDamagedJournalSetAside) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    InstalledGame game(repo);
    {
        // The lock lives in this block alone. Once the block ends, the folder is free again for
        // the calls below, which would otherwise all end with 3.
        AppState otherRun;
        otherRun.gameDir = game.game;
        auto held = GameFolderLock::take(otherRun);
        ASSERT_TRUE(held);
        EXPECT_EQ(game.rollback("").exitCode, 3);
    }
    const std::string journal = game.path("\\Installcache\\journal.txt");
    // The second line is complete, with its line end, but %zz is no valid escape because z is not
    // a hex digit. So it is real damage and not the torn last line of an interrupted run, which
    // would be recovered from.
    test::writeFile(journal, "B\tinstall\nC\tbroken%zz\n");
    const Result damaged = game.rollback("");
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find("--set-aside"), std::string::npos) << damaged.err;
    const Result install = runCli(
        "install --local --yes --dx 0 --select 0 --game '" + game.game + "'", "/",
        environmentFor(repo) + " TERVALIS_TEST_NO_PAUSES=1", "", TERVALIS_CRASHABLE_CLI_PATH);
    // A new install must not start over a damaged journal, because the stored files may be the
    // last copies of something the player had. The folder and the store both stay as they are.
    EXPECT_EQ(install.exitCode, 1) << install.out << install.err;
    EXPECT_EQ(snapshot(game.game), game.installed);
    EXPECT_TRUE(platform::pathExists(game.path("\\Installcache\\rb\\1")));

    const Result aside = game.rollback("--set-aside");
    EXPECT_EQ(aside.exitCode, 0) << aside.err;
    // Setting aside moves the journal and the store together into a numbered folder. The files can
    // still be searched by hand, and the way is free for new runs.
    EXPECT_TRUE(platform::pathExists(game.path("\\Installcache\\damaged-1\\journal.txt")));
    EXPECT_TRUE(platform::pathExists(game.path("\\Installcache\\damaged-1\\rb\\1")));
    EXPECT_EQ(
        runCli("install --local --yes --dx 0 --select 0 --game '" + game.game + "'", "/",
               environmentFor(repo) + " TERVALIS_TEST_NO_PAUSES=1", "", TERVALIS_CRASHABLE_CLI_PATH)
            .exitCode,
        0);
    // Checked a second time because the install in between starts a store of its own, and it must
    // leave the folder set aside alone.
    EXPECT_TRUE(platform::pathExists(game.path("\\Installcache\\damaged-1\\rb\\1")));

    // A run cut short, then a dry run: it says what the recovery would do and
    // leaves the journal open.
    const auto beforeCut = snapshot(game.game);
    const Result cut = runCli("uninstall --game '" + game.game + "'", "/",
                              "TERVALIS_TEST_NO_PAUSES=1 TERVALIS_TEST_CRASH_AT=change:3", "",
                              TERVALIS_CRASHABLE_CLI_PATH);
    ASSERT_EQ(cut.exitCode, 99) << cut.out << cut.err;
    const auto cutShort = snapshot(game.game);
    const Result dry = game.rollback("--dry-run");
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_NE(dry.out.find("would put back: "), std::string::npos) << dry.out;
    // The dry run leaves the half-removed state as it found it and the journal still open. The
    // real rollback after it therefore has the same work to do and leads back to the state before
    // the uninstall.
    EXPECT_EQ(snapshot(game.game), cutShort);
    EXPECT_EQ(journalKindIn(game.game), JournalKind::Open);
    EXPECT_EQ(game.rollback("").exitCode, 0);
    EXPECT_EQ(snapshot(game.game), beforeCut);
}

// A pipe at the journal held every command that looks at it for ever: each
// now refuses at once, naming the journal, and a set-aside moves the pipe away.
TEST(CrashSafety, APipeAtTheJournalIsADamagedJournalToEveryCommand) {
    Game game;
    const std::string journal = game.dir / "\\Installcache\\journal.txt";
    createDirectories(game.dir / "\\Installcache");
    ASSERT_TRUE(test::makePipe(journal));
    for (const std::string command :
         {"doctor", "install --dry-run --select 0", "install --local --yes --select 0", "disable",
          "enable", "uninstall"}) {
        SCOPED_TRACE(command);
        const Result run = runWithoutPauses(command + " --game '" + game.dir.path() + "'");
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find("journal"), std::string::npos) << run.out << run.err;
        // Named as what it is: no run waits to be put back.
        EXPECT_EQ(run.err.find("puts that run back first"), std::string::npos) << run.err;
    }
    const Result aside = runCli("rollback --set-aside --game '" + game.dir.path() + "'", "/");
    EXPECT_EQ(aside.exitCode, 0) << aside.err;
    EXPECT_FALSE(platform::pathExists(journal));
    EXPECT_EQ(journalKindIn(game.dir.path()), JournalKind::None);
}

// A recovery ended at any instant is finished by the next run, and so is a run
// ended half way through writing its journal: before or after, never between,
// and never a file lost. A run ended before its first change leaves the last
// run's undo as it was. (The undo's own sweep runs on both systems, beside the
// other recovery tests.)
TEST(CrashSafety, EveryCutRecoveryAndJournalWriteIsFinished) {
    test::PackageRepo repo;
    addCrashCasePackages(repo);
    repo.start();
    InstalledGame game(repo);
    const std::string env = environmentFor(repo) + " TERVALIS_TEST_NO_PAUSES=1";
    test::TempDir work;
    const std::string copy = work / "\\game";
    test::CutSweep cuts;
    int beforeFirstChange = 0;
    while (const int at = cuts.next()) {
        SCOPED_TRACE("install cut at journal-write:" + std::to_string(at));
        copyTree(game.game, copy);
        const Result cut =
            runCli("install --local --yes --dx 0 --select 0,6,10 --game '" + copy + "'", "/",
                   env + " TERVALIS_TEST_CRASH_AT=journal-write:" + std::to_string(at), "",
                   TERVALIS_CRASHABLE_CLI_PATH);
        if (cut.exitCode != 99) {
            EXPECT_EQ(cut.exitCode, 0) << cut.out << cut.err;
            cuts.ranToTheEnd();
            continue;
        }
        cuts.cutShort();
        const bool beforeItsFirstChange = journalKindIn(copy) == JournalKind::Closed;
        if (beforeItsFirstChange) {
            ++beforeFirstChange;
            EXPECT_EQ(snapshot(copy), game.installed) << "nothing changed yet";
        }
        const Result next = runCli("rollback --game '" + copy + "'", "/");
        EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
        EXPECT_EQ(snapshot(copy), beforeItsFirstChange ? game.before : game.installed)
            << (beforeItsFirstChange ? "the last install undone" : "the cut run put back");
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_GT(cuts.places(), 5);
    EXPECT_GE(beforeFirstChange, 1) << "the run's first line, at least, comes before a change";

    // The recovery of an uninstall cut short, itself cut at its first, a
    // middle and its last record.
    for (const int at : {1, 11, 23}) {
        SCOPED_TRACE("recovery cut at " + std::to_string(at));
        copyTree(game.game, copy);
        ASSERT_EQ(runCli("uninstall --game '" + copy + "'", "/",
                         env + " TERVALIS_TEST_CRASH_AT=change:12", "", TERVALIS_CRASHABLE_CLI_PATH)
                      .exitCode,
                  99);
        const Result cut = runCli("rollback --game '" + copy + "'", "/",
                                  "TERVALIS_TEST_CRASH_AT=rollback-step:" + std::to_string(at), "",
                                  TERVALIS_CRASHABLE_CLI_PATH);
        EXPECT_EQ(cut.exitCode, 99) << cut.out << cut.err;
        EXPECT_EQ(runCli("rollback --game '" + copy + "'", "/").exitCode, 0);
        EXPECT_EQ(snapshot(copy), game.installed);
    }
}

// A journal that the disk no longer takes stops the run at once; what the run
// did is put back from the records it holds, and the player's files with it.
TEST(CrashSafety, AJournalThatCannotBeWrittenStopsAndPutsBack) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    // The run under test starts from an installed game, so its cleanup moves existing files aside
    // before it places new ones. There is something to lose if the journal gives out half way.
    PreparedGame prepared(repo, "install --local --dx 1 --select 0,7");
    const auto before = snapshot(prepared.game.path());
    // Files may grow to 1,500 bytes: the packages fit, the journal does not.
    const Result full =
        runCli("install --local --yes --dx 0 --select 0,6,10 --game '" + prepared.game.path() + "'",
               "/", environmentFor(repo) + " TERVALIS_TEST_NO_PAUSES=1 prlimit --fsize=1500",
               "trap '' XFSZ; ", TERVALIS_CRASHABLE_CLI_PATH);
    // Passing a file size limit normally kills a program by signal. The shell ignores that signal
    // first, and the programs it starts inherit this, so the write fails with an error instead and
    // the program can stop in order and put things back.
    EXPECT_EQ(full.exitCode, 1) << full.out << full.err;
    EXPECT_NE(full.out.find("写入Installcache\\journal.txt失败,已停止"), std::string::npos)
        << full.out;
    EXPECT_EQ(snapshot(prepared.game.path()), before);
    // The run has been put back completely, so no journal is left for recovery or undo.
    EXPECT_EQ(journalKindIn(prepared.game.path()), JournalKind::None);
}

}  // namespace
}  // namespace tervalis

namespace tervalis {
namespace {

// A store the player may not change stops the undo before it touches
// anything; once it can be changed, the undo goes through.
TEST(CrashSafety, ReadOnlyStoreRefusesTheUndoUntilMended) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    InstalledGame game(repo);
    const std::optional<std::string> asPlayer = test::asOrdinaryUser(game.game);
    if (!asPlayer) {
        GTEST_SKIP() << "setpriv cannot switch to the user nobody here";
    }
    const std::string store = game.path("\\Installcache\\rb");
    // The stored files have to be moved out of this folder during an undo, and moving a file out
    // needs write permission on the folder it leaves. Reading them would still work, so the
    // refusal cannot rest on whether they can be opened.
    ASSERT_EQ(::chmod(store.c_str(), 0555), 0);
    const Result refused = runCli("rollback --game '" + game.game + "'", "/", *asPlayer);
    ::chmod(store.c_str(), 0755);
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_EQ(snapshot(game.game), game.installed);
    // The journal is still that of a finished run, so the refused attempt has not begun an undo
    // that would need recovering. That is what allows the second attempt, by the same user with
    // the permission restored, to start afresh.
    EXPECT_EQ(journalKindIn(game.game), JournalKind::Closed);
    const Result undo = runCli("rollback --game '" + game.game + "'", "/", *asPlayer);
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    EXPECT_EQ(snapshot(game.game), game.before);
}

}  // namespace
}  // namespace tervalis

namespace tervalis {
namespace {

// A run ended half way through a journal line, then its recovery ended too:
// the torn line never joins the recovery's marks, and the next run finishes.
TEST(CrashSafety, RecoveryCutAfterATornJournalLineIsFinished) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    InstalledGame game(repo);
    test::TempDir work;
    const std::string copy = work / "\\game";
    // Two different writes are cut, one near the start and one further on, so the torn line
    // follows a different number of whole records each time.
    for (const int at : {3, 6}) {
        SCOPED_TRACE("journal cut at write " + std::to_string(at));
        copyTree(game.game, copy);
        ASSERT_EQ(runCli("uninstall --game '" + copy + "'", "/",
                         "TERVALIS_TEST_NO_PAUSES=1 TERVALIS_TEST_CRASH_AT=journal-write:" +
                             std::to_string(at),
                         "", TERVALIS_CRASHABLE_CLI_PATH)
                      .exitCode,
                  99);
        // Makes sure the cut has done what the test needs: a journal whose last line has no line
        // end. If the file ended in a whole line, the rest of the test would pass without trying
        // anything.
        ASSERT_NE(test::readFile(copy + "/Installcache/journal.txt").back(), '\n');
        // The recovery is stopped right after its first step. Whatever it adds to the journal
        // comes behind the torn line, and if the two ran together, the next run could misread the
        // mark.
        ASSERT_EQ(runCli("rollback --game '" + copy + "'", "/",
                         "TERVALIS_TEST_CRASH_AT=rollback-step:1", "", TERVALIS_CRASHABLE_CLI_PATH)
                      .exitCode,
                  99);
        const Result finished = runCli("rollback --game '" + copy + "'", "/");
        EXPECT_EQ(finished.exitCode, 0) << finished.out << finished.err;
        EXPECT_EQ(snapshot(copy), game.installed);
        // The finished recovery leaves no journal, so a later run will not try to put the same
        // files back again.
        EXPECT_EQ(journalKindIn(copy), JournalKind::None);
    }
}

}  // namespace
}  // namespace tervalis

namespace tervalis {
namespace {

// From the command line: the switch clears every place or fails, naming what
// stood in the way and changing nothing, the last run's undo included.
TEST(Cli, TheSwitchClearsEveryPlaceOrNamesWhatStandsInTheWay) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    const PreparedGame prepared(repo, "install --dx 0 --select 0,10");
    const std::string game = prepared.game.path();
    const std::string in = " --game '" + game + "'";
    const std::string loader = test::readFile(game + "/bin64/d3d9.dll");
    test::writeFile(game + "/bin64/D3D9.DLL", "an old loader");

    const Result off = runCli("disable" + in, "/");
    EXPECT_EQ(off.exitCode, 0) << off.out << off.err;
    EXPECT_NE(off.out.find("已停用插件:移开了2个文件"), std::string::npos) << off.out;
    EXPECT_FALSE(platform::pathExists(game + "/bin64/d3d9.dll"));
    EXPECT_FALSE(platform::pathExists(game + "/bin64/D3D9.DLL"));
    const Result dry = runCli("install --local --dx 0 --select 0,10 --dry-run" + in, "/");
    for (const char* waiting : {"/Installcache/switched-off/bin64/d3d9.dll",
                                "/Installcache/switched-off/2/bin64/D3D9.DLL"}) {
        EXPECT_NE(dry.out.find("would move aside: " + game + waiting + "\n"), std::string::npos)
            << dry.out;
    }
    const Result doctor = runCli("doctor" + in, "/");
    EXPECT_NE(doctor.out.find("(\\2\\bin64\\D3D9.DLL, \\bin64\\d3d9.dll)"), std::string::npos)
        << doctor.out;
    const Result on = runCli("enable" + in, "/");
    EXPECT_EQ(on.exitCode, 0) << on.out << on.err;
    EXPECT_EQ(test::readFile(game + "/bin64/d3d9.dll"), loader);
    EXPECT_EQ(test::readFile(game + "/bin64/D3D9.DLL"), "an old loader");

    std::filesystem::remove_all(game + "/Installcache/switched-off");
    test::writeFile(game + "/Installcache/switched-off", "in the way");
    const std::string journal = test::readFile(game + "/Installcache/journal.txt");
    const auto before = snapshot(game);
    const Result blocked = runCli("disable" + in, "/");
    EXPECT_EQ(blocked.exitCode, 1) << blocked.out << blocked.err;
    EXPECT_NE(blocked.err.find(game + "/Installcache/switched-off不是文件夹"), std::string::npos)
        << blocked.err;
    EXPECT_EQ(snapshot(game), before);
    EXPECT_EQ(test::readFile(game + "/Installcache/journal.txt"), journal) << "the enable's undo";
    std::filesystem::remove(game + "/Installcache/switched-off");

    if (const std::optional<std::string> asPlayer = test::asOrdinaryUser(game)) {
        const std::string bin64 = game + "/bin64";
        ASSERT_EQ(::chmod(bin64.c_str(), 0555), 0);
        const Result refused = runCli("disable" + in, "/", *asPlayer);
        ::chmod(bin64.c_str(), 0755);
        EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
        EXPECT_TRUE(platform::pathExists(bin64 + "/d3d9.dll"));
        EXPECT_NE(refused.err.find(bin64 + "无法写入(没有权限)\r\n游戏目录已恢复到开始之前的样子"
                                           "\r\n请检查它的权限后再试!"),
                  std::string::npos)
            << refused.err;
    }
}

// An undo refused by the folder's lock (a switch folder that leads out) names
// the link, and says nothing of a damaged journal: the journal is sound.
TEST(Cli, AnUndoTheLockRefusesNamesTheLinkNotTheJournal) {
    Game game;
    test::writeFile(game.dir / "\\d3d11.dll", "loader-d3d11");
    const std::string in = " --game '" + game.dir.path() + "'";
    ASSERT_EQ(runCli("disable" + in, "/").exitCode, 0);
    const std::string folder = game.dir / "\\Installcache\\switched-off";
    test::TempDir elsewhere;
    std::filesystem::rename(folder, elsewhere / "\\switched-off");
    ASSERT_TRUE(test::makeFolderLink(elsewhere / "\\switched-off", folder));
    const Result undo = runCli("rollback" + in, "/");
    EXPECT_EQ(undo.exitCode, 1) << undo.out << undo.err;
    EXPECT_NE(undo.out.find(folder + "指向游戏目录以外的位置"), std::string::npos) << undo.out;
    EXPECT_EQ(undo.err.find("damaged journal"), std::string::npos) << undo.err;
}

}  // namespace
}  // namespace tervalis
