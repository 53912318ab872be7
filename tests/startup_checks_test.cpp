/*
 * Runs the startup checks against real temporary folders and compares what they leave behind. Most
 * cases set up a fresh TempDir, DialogRecorder and AppState, call one function, then look at its
 * result, the recorded boxes, the state and the log. The recorder is created before the call so
 * that it is in place when a box opens. runStartupChecks answers nullopt to go on and
 * kStartupRefused to stop, and a refused start must leave gameDir empty. The process query is
 * passed in where a case needs certain programs running, so those cases do not depend on the
 * machine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <set>

#include "install/file_ops.h"
#include "platform/platform.h"
#include "shell/startup_checks.h"
#include "state/file_basics.h"
#include "support/files.h"
#include "support/log.h"
#include "support/pe_builder.h"
#include "support/recorders.h"
#include "support/system.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace tervalis {
namespace {

// The folder is empty, so the missing game is the reason for the refusal. One box appears, and
// gameDir stays empty because a refused folder is not recorded.
TEST(StartupChecks, RefusesAFolderWithoutTheGame) {
    test::TempDir dir;
    test::DialogRecorder dialogs;
    AppState state;
    EXPECT_EQ(runStartupChecks(state, dir.path()), kStartupRefused);
    ASSERT_EQ(dialogs.dialogs().size(), 1u);
    EXPECT_EQ(dialogs.dialogs()[0].caption, "未发现Gw2-64.exe!");
    EXPECT_EQ(dialogs.dialogs()[0].text,
              "检测到您当前的目录中未发现Gw2-64."
              "exe程序\r\n请将本程序放置在游戏根目录下\r\n本程序将会关闭!");
    EXPECT_EQ(state.gameDir, "");
}

// The processes that run, as the check asks about them: names compare whole.
ProcessQuery processTable(const std::set<std::string>& running) {
    // The set is captured by copy, so the query stays valid after the caller's set is gone. One
    // match is enough for true; an empty list of names gives false.
    return [running](const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            if (running.count(name) != 0) {
                return true;
            }
        }
        return false;
    };
}

TEST(StartupChecks, RefusesToRunBesideTheSecuritySuiteOrTheGame) {
    const test::Dialog suite{
        "您正在运行垃圾软件!",
        "检测到您正在运行垃圾软件360\r\n请关闭或者卸载这个垃圾软件\r\n本程序将会关闭!"};
    const test::Dialog game{
        "激战2正在运行!", "检测到您正在运行激战2程序\r\n请关闭激战2后安装插件\r\n本程序将会关闭!"};
    struct Case {
        std::set<std::string> running;
        std::optional<test::Dialog> box;
    };
    // The last row holds near misses that must pass: 360.exe is not a name asked for, gw2-64.exe
    // differs only in case, and GW2Launcher.exe is spelled unlike the GW2Lanucher.exe that the
    // checks look for.
    const std::vector<Case> cases = {
        {{"360Safe.exe"}, suite},
        {{"360sd.exe"}, suite},
        {{"360tray.exe"}, suite},
        {{"Gw2-64.exe"}, game},
        {{"GW2WGLauncher.exe"}, game},
        {{"GW2Lanucher.exe"}, game},
        // Both at once: the security suite's box alone.
        {{"Gw2-64.exe", "360tray.exe"}, suite},
        {{"explorer.exe", "360.exe", "gw2-64.exe", "GW2Launcher.exe"}, std::nullopt},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        // With the game present, the missing-game refusal cannot stand in for the one under test,
        // and the near-miss row can get through.
        test::writeFile(dir / "\\Gw2-64.exe", "game");
        test::DialogRecorder dialogs;
        AppState state;
        const auto refused = runStartupChecks(state, dir.path(), processTable(c.running));
        // Only labels a failure. Every row names at least one process, so begin() can be
        // dereferenced; the set is sorted, so the row with both programs is labelled 360tray.exe.
        const std::string running = *c.running.begin();
        if (!c.box) {
            EXPECT_EQ(refused, std::nullopt) << running;
            EXPECT_TRUE(dialogs.dialogs().empty()) << running;
            continue;
        }
        EXPECT_EQ(refused, kStartupRefused) << running;
        ASSERT_EQ(dialogs.dialogs().size(), 1u) << running;
        EXPECT_EQ(dialogs.dialogs()[0].caption, c.box->caption) << running;
        EXPECT_EQ(dialogs.dialogs()[0].text, c.box->text) << running;
        EXPECT_EQ(state.gameDir, "") << "nothing recorded before the refusal";
        // The log must stay as empty as gameDir: a refusal over a running process comes before the
        // folder line is logged.
        EXPECT_EQ(test::logAfterConstruction(state), "");
    }
}

TEST(StartupChecks, RuntimeWarningBoxOnlyWhenTheRuntimeIsTooOld) {
    for (const bool tooOld : {false, true}) {
        test::DialogRecorder dialogs;
        AppState state;
        // Set by hand, so the box depends on this flag and not on the runtime installed on the
        // test machine.
        state.vcRuntimeTooOld = tooOld;
        warnIfVcRuntimeTooOld(state);
        if (!tooOld) {
            EXPECT_TRUE(dialogs.dialogs().empty());
            continue;
        }
        ASSERT_EQ(dialogs.dialogs().size(), 1u);
        EXPECT_EQ(dialogs.dialogs()[0].caption, "vc++版本不合格");
        EXPECT_EQ(dialogs.dialogs()[0].text,
                  "检测到您安装的vc++版本过低或未安装\r\n请前往QQ群或百度下载安装VC++2015-2019/"
                  "VC++2015-2022 V14.27以上64位版本!");
    }
}

TEST(StartupChecks, DetectsTheClientEdition) {
    struct Case {
        std::vector<std::string> launchers;
        bool overseas;
        std::string line;
    };
    // The launcher files beside the game decide the edition. With neither present the client
    // counts as overseas; with both, GW2WGLauncher.exe wins over GW2Lanucher.exe.
    const std::vector<Case> cases = {
        {{}, true, "客户端:空中网或外服"},
        {{"GW2Lanucher.exe"}, false, "客户端:顺网版或其他"},
        {{"GW2WGLauncher.exe"}, false, "客户端:WG版:"},
        {{"GW2WGLauncher.exe", "GW2Lanucher.exe"}, false, "客户端:WG版:"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::DialogRecorder dialogs;
        // A folder of the game's name passes like the file.
        std::filesystem::create_directory(dir / "\\Gw2-64.exe");
        for (const std::string& launcher : c.launchers) {
            test::writeFile(dir / ("\\" + launcher), "x");
        }
        AppState state;
        // Starts from the opposite of the expected value, so a check that left the flag alone
        // would fail in every row.
        state.overseasClient = !c.overseas;
        EXPECT_EQ(runStartupChecks(state, dir.path()), std::nullopt);
        EXPECT_EQ(state.gameDir, dir.path());
        EXPECT_EQ(state.overseasClient, c.overseas);
        // The order is fixed: the folder line first, then the edition line, each ended by \r\n.
        EXPECT_EQ(test::logAfterConstruction(state),
                  "当前目录:" + dir.path() + "\r\n" + c.line + "\r\n");
        EXPECT_TRUE(dialogs.dialogs().empty());
    }
}

TEST(StartupChecks, PathBytesAbove0x80AreRefused) {
    struct Case {
        std::string folder;
        bool refused;
    };
    // The limit itself is allowed: a byte of exactly 0x80 passes, while 0xbc and 0xa4 are above it
    // and refuse the folder. The test goes by byte values, so it holds whatever encoding the name
    // is in.
    const std::vector<Case> cases = {
        {"ascii", false},
        {std::string("byte\x80"), false},
        {"激战2", true},
        {std::string("gbk\xbc\xa4"), true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::DialogRecorder dialogs;
        const std::string game = dir.path() + platform::kSeparator + c.folder;
        // writeFile makes the oddly named folder on its way to the game file, so the path check is
        // what decides the outcome.
        test::writeFile(game + platform::kSeparator + "Gw2-64.exe", "x");
        AppState state;
        const auto exitCode = runStartupChecks(state, game);
        EXPECT_EQ(exitCode.has_value(), c.refused) << c.folder;
        if (c.refused) {
            ASSERT_EQ(dialogs.dialogs().size(), 1u);
            EXPECT_EQ(dialogs.dialogs()[0].caption, "激战2目录文件夹名称中有中文!!");
            EXPECT_EQ(
                dialogs.dialogs()[0].text,
                "检测到您当前的激战2目录文件夹名称中有中文\r\n为避免出现不良现象请重命名文件夹\r\n"
                "列如\"C:\\Program Files\\Guild Wars 2 \"这样的非中文目录 \r\n本程序将会关闭!");
        }
    }
}

// A real process under a name of its own, as the game runs under Wine's name for it.
TEST(StartupChecks, ProcessNamesCompareExactly) {
    test::TempDir dir;
    // The random number, 0 to 99999, keeps test runs at the same time from finding each other's
    // process.
    const std::string name =
        "tervalis-probe-" + std::to_string(std::random_device{}() % 100000) + ".exe";
    bool seen = false;
    {
        test::NamedProcess process(dir.path(), name);
        ASSERT_TRUE(process.started());
        // A started process may take a moment to show up under its name, so the lookup is
        // repeated. The name stands second in the list, which shows that the search goes on past a
        // name that is not running.
        seen = test::waitFor(
            [&] {
                return processRunning({"other.exe", name});
            },
            "the started program among the running processes");
        // Differs from the running name in its first letter alone, and is asked for while the
        // process still runs, so a false here can only come from the exact comparison.
        std::string upper = name;
        upper[0] = 'T';
        EXPECT_FALSE(processRunning({upper}));
    }
    EXPECT_TRUE(seen);
    // The process object has gone out of scope, and its name must no longer be found.
    EXPECT_FALSE(processRunning({name}));
}

TEST(StartupChecks, ProductVersionIsParsedPieceByPiece) {
    struct Case {
        std::string version;
        int major;
        int minor;
    };
    // Major and minor are the numbers before and after the first dot. A missing or non-numeric
    // piece counts as 0, and leading spaces are skipped: " 9.x" gives 9 and 0.
    const std::vector<Case> cases = {
        {"14.29.30133.0", 14, 29},
        {"14.0.24215.1", 14, 0},
        {"15.0.0.0", 15, 0},
        {"14.27.29110.0", 14, 27},
        {"", 0, 0},
        {"1", 1, 0},
        {" 9.x", 9, 0},
        {"ab.cd", 0, 0},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        AppState state;
        test::writeFile(dir / "\\v.dll", test::peWithProductVersion(c.version));
        // The text comes back as stored, even where the numbers parsed from it are 0.
        EXPECT_EQ(readProductVersion(state, dir / "\\v.dll"), c.version);
        EXPECT_EQ(state.vcMajor, c.major) << c.version;
        EXPECT_EQ(state.vcMinor, c.minor) << c.version;
        // The version is logged even when it is empty, which leaves a bare line end.
        EXPECT_EQ(test::logAfterConstruction(state), c.version + "\r\n");
    }
    // A missing file and a file that is no PE image both read as an empty version, without an
    // exception.
    AppState state;
    EXPECT_EQ(readProductVersion(state, dir / "\\missing.dll"), "");
    test::writeFile(dir / "\\text.dll", "not a PE file");
    EXPECT_EQ(readProductVersion(state, dir / "\\text.dll"), "");
}

// The settings load makes the cache folder; where it could not, the folder is
// not writable (a game under Program Files without administrator rights).
TEST(StartupChecks, UnwritableGameFolderIsNamedInABox) {
    test::TempDir dir;
    test::DialogRecorder dialogs;
    AppState state;
    state.gameDir = dir.path();
    createDirectories(gamePath(state, "\\Installcache"));
    EXPECT_FALSE(warnIfGameFolderNotWritable(state));
    EXPECT_TRUE(dialogs.dialogs().empty());
    // Beneath a file, no folder can be made: as unwritable as it gets, for root too.
    test::writeFile(dir / "\\file", "x");
    state.gameDir = dir / "\\file\\Guild Wars 2";
    createDirectories(gamePath(state, "\\Installcache"));
    // The recorder is still empty from the first half, so the single box counted below belongs to
    // this call.
    EXPECT_TRUE(warnIfGameFolderNotWritable(state));
    ASSERT_EQ(dialogs.dialogs().size(), 1u);
    EXPECT_EQ(dialogs.dialogs()[0].caption, "游戏目录无法写入!");
    EXPECT_NE(dialogs.dialogs()[0].text.find(state.gameDir), std::string::npos);
}

}  // namespace
}  // namespace tervalis
