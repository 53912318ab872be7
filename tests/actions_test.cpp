/*
 * Checks how the install, uninstall and fetch jobs start, end and fail. Starting an install or
 * uninstall gives an empty result when it is refused and a job otherwise; the fetch gives its job
 * directly. The tests look at the flags set by the start first, then wait for the job before
 * reading files, log and dialogs. Where two runs compete for one folder, a second AppState with
 * the same gameDir plays the other run, and GameFolderLock decides between them.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/platform.h"
#include "shell/actions.h"
#include "shell/folder_refusal.h"
#include "shell/install_flow.h"
#include "state/game_folder_lock.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/package_repo.h"
#include "support/system.h"
#include "support/wait.h"

namespace tervalis {
namespace {

// The answer of waitFor is not asserted, because a fatal ASSERT cannot be used in a function that
// returns a value. job.wait() follows either way and supplies the result.
template <typename Result>
Result waitForJob(const Job<Result>& job, const char* what) {
    test::waitFor([&] { return job.finished(); }, what);
    return job.wait();
}

TEST(Actions, InstallButtonSavesLogsAndStartsOneRun) {
    test::GameFixture game;
    game.addStandardPackages();
    SettingsStore store;
    // Set as if an uninstall had run before, so that the later check shows the accepted start
    // clearing it.
    game.state.uninstalling = true;
    game.state.busy = true;
    EXPECT_FALSE(startInstall(game.state, store, true));
    // A start refused for busy must not touch the puzzle flag, which still has its initial value
    // here.
    EXPECT_TRUE(game.state.showOrderPuzzle);

    // No job stands behind this flag, so the test clears it by hand.
    game.state.busy = false;
    const auto job = startInstall(game.state, store, false);
    ASSERT_TRUE(job);
    EXPECT_FALSE(game.state.showOrderPuzzle);
    EXPECT_FALSE(game.state.uninstalling);
    EXPECT_FALSE(game.state.troubleshootInstall);
    const InstallFlowResult result = waitForJob(*job, "the install job");
    EXPECT_TRUE(result.succeeded());
    EXPECT_FALSE(game.state.busy);
    // rfind with position 0 matches only at the start of the log: the settings are saved before
    // the download begins.
    EXPECT_EQ(game.log().rfind("开始保存设置存档\r\n保存设置存档\r\n开始下载进程\r\n", 0), 0u);
    // The saved value is false only if the start clears showOrderPuzzle before it saves; in the
    // other order the file would hold true and the next load would bring the puzzle back.
    EXPECT_NE(game.read("\\Installcache\\install.ini").find("首次使用 = false\r\n"),
              std::string::npos);
    EXPECT_EQ(game.lastDialog().caption, "安装完成!");
}

TEST(Actions, UninstallButtonRunsOnItsOwnThread) {
    test::GameFixture game;
    game.write("\\addons\\arcdps\\arcdps.ini", "settings");
    game.write("\\d912pxy\\config.ini", "d");
    const auto job = startUninstall(game.state);
    ASSERT_TRUE(job);
    EXPECT_TRUE(game.state.uninstalling);
    // An uninstall is marked by its own flag and leaves busy alone.
    EXPECT_FALSE(game.state.busy);
    EXPECT_FALSE(waitForJob(*job, "the uninstall job").error);
    EXPECT_EQ(game.lastDialog().caption, "卸载完毕!");
    EXPECT_EQ(game.lastDialog().text, "您现在可以关闭程序或者重新安装插件!");
    EXPECT_EQ(game.log().rfind("开始卸载插件\r\n开始清理文件\r\n", 0), 0u);
    EXPECT_FALSE(game.exists("\\addons"));
    EXPECT_FALSE(game.exists("\\d912pxy"));
}

// Two windows, or a window and the command line, on one game folder: the
// second run is refused while the first holds the folder's lock.
TEST(Actions, SecondRunOnTheGameFolderIsRefusedUntilTheFirstEnds) {
    test::GameFixture game;
    AppState other;
    other.gameDir = game.dir.path();
    SettingsStore store;
    auto held = GameFolderLock::take(game.state);
    ASSERT_TRUE(held);
    // Preset to the other reason, so that InUse can only come from the call.
    LockRefusal refusal = LockRefusal::Unavailable;
    EXPECT_FALSE(startInstall(other, store, false, {}, &refusal));
    EXPECT_EQ(refusal, LockRefusal::InUse);
    EXPECT_FALSE(startUninstall(other));
    EXPECT_FALSE(other.busy);
    EXPECT_FALSE(other.uninstalling);
    // The refusal comes before the settings are saved; otherwise the refused run would already
    // have written into a folder it does not hold.
    EXPECT_FALSE(game.exists("\\Installcache\\install.ini"));
    EXPECT_EQ(game.lastDialog().caption, "游戏目录正被占用!");
    EXPECT_EQ(game.lastDialog().text, "另一个安装或卸载正在使用这个游戏目录\r\n请等它结束后再试!");
    // Each of the two refused starts adds one cancel line.
    EXPECT_EQ(other.logText(),
              "插件数据初始化完成\r\n另一个安装或卸载正在使用这个游戏目录,已取消\r\n"
              "另一个安装或卸载正在使用这个游戏目录,已取消\r\n");

    // The end of a run gives the folder back.
    held->release();
    const auto uninstall = startUninstall(other);
    ASSERT_TRUE(uninstall);
    waitForJob(*uninstall, "the uninstall job");
    // The finished job object is still in scope here, so the lock must have been given back when
    // the run ended, not when the job is destroyed.
    EXPECT_TRUE(GameFolderLock::take(game.state));
}

// A lock file that cannot be had is a refusal, never a run without the lock:
// a folder of that name, or a link that would make the file elsewhere.
TEST(Actions, LockThatCannotBeTakenRefusesTheRun) {
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "dangling link" : "folder");
        test::GameFixture game;
        test::TempDir outside;
        const std::string lock = game.path("\\Installcache\\install.lock");
        if (link) {
            // The link's target does not exist. Opening the lock file through it with creation
            // allowed would make the file outside the game folder, which the last check of the
            // loop rules out.
            if (!test::makeFileLink(outside / "\\made-here", lock)) {
                GTEST_SKIP() << "this system cannot make a link to a file";
            }
        } else {
            // Writing a file beneath install.lock makes that name a folder, which cannot be opened
            // as a lock file.
            game.write("\\Installcache\\install.lock\\inside", "x");
        }
        LockRefusal refusal = LockRefusal::InUse;
        EXPECT_FALSE(lockGameFolder(game.state, &refusal));
        EXPECT_EQ(refusal, LockRefusal::Unavailable);
        EXPECT_EQ(game.lastDialog().caption, "无法锁定游戏目录!");
        EXPECT_FALSE(platform::pathExists(outside / "\\made-here"));
    }
}

// addons is a link to the player's own ReShade folder elsewhere: the uninstall
// would empty it through the link, so it is refused and touches nothing.
TEST(Actions, UninstallIsRefusedWhenAddonsLeadsOut) {
    test::GameFixture game;
    test::TempDir outside;
    test::writeFile(outside / "\\ReShade64\\DefaultPreset.ini", "the player's own preset");
    test::writeFile(outside / "\\arcdps\\arcdps.ini", "settings");
    game.write("\\d912pxy\\config.ini", "d");
    if (!test::makeFolderLink(outside.path(), game.path("\\addons"))) {
        GTEST_SKIP() << "this system cannot make a link to a folder";
    }
    // Taken before the start and compared afterwards, so that a file added, removed or changed
    // outside would show.
    const auto before = test::folderContents(outside.path());
    LockRefusal refusal = LockRefusal::InUse;
    EXPECT_FALSE(startUninstall(game.state, {}, &refusal));
    EXPECT_EQ(refusal, LockRefusal::OutsideLink);
    EXPECT_FALSE(game.state.uninstalling);
    EXPECT_EQ(game.lastDialog().caption, "游戏目录中有指向外部的链接!");
    EXPECT_EQ(game.log(), game.path("\\addons") + "指向游戏目录以外的位置,已取消\r\n");
    EXPECT_EQ(test::folderContents(outside.path()), before);
    EXPECT_TRUE(platform::isLink(game.path("\\addons")));
    // A normal uninstall removes d912pxy. That it is still here shows the refusal came before the
    // first deletion, not halfway through.
    EXPECT_TRUE(game.exists("\\d912pxy\\config.ini"));
}

// A step that throws ends its job with a log line naming the job and a box;
// whatever the job held is given back, so the next run starts.
TEST(Actions, JobThatThrowsGivesBackWhatItHeld) {
    // step names the point where the hook throws, and badAlloc picks the exception. For example,
    // "install" with false throws "broken at install", and that text must end the job's log line.
    struct Case {
        const char* step;
        bool badAlloc;
        const char* logLine;
        const char* caption;
    };
    const std::vector<Case> cases = {
        {"downloads", true, "安装/更新插件意外中止:内存不足(std::bad_alloc)", "安装失败!"},
        {"downloads", false, "安装/更新插件意外中止:broken at downloads", "安装失败!"},
        {"install", true, "安装/更新插件意外中止:内存不足(std::bad_alloc)", "安装失败!"},
        {"install", false, "安装/更新插件意外中止:broken at install", "安装失败!"},
        {"uninstall", true, "卸载插件意外中止:内存不足(std::bad_alloc)", "卸载失败!"},
        {"uninstall", false, "卸载插件意外中止:broken at uninstall", "卸载失败!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.badAlloc ? " bad_alloc" : " runtime_error"));
        test::GameFixture game;
        game.addStandardPackages();
        SettingsStore store;
        // The hook is called with the name of each step and lets the others pass. It holds c by
        // reference, which is sound because the job is waited for within the same round.
        JobFaults faults{[&c](const std::string& step) {
            if (step != c.step) {
                return;
            }
            if (c.badAlloc) {
                throw std::bad_alloc();
            }
            throw std::runtime_error("broken at " + step);
        }};
        std::optional<std::string> error;
        if (std::string(c.step) == "uninstall") {
            const auto job = startUninstall(game.state, {faults});
            ASSERT_TRUE(job);
            error = waitForJob(*job, "the uninstall job").error;
        } else {
            InstallFlowOptions options;
            options.faults = faults;
            const auto job = startInstall(game.state, store, false, options);
            ASSERT_TRUE(job);
            const InstallFlowResult result = waitForJob(*job, "the install job");
            EXPECT_FALSE(result.succeeded());
            error = result.error;
        }
        EXPECT_TRUE(error);
        EXPECT_NE(game.log().find(std::string(c.logLine) + "\r\n"), std::string::npos)
            << game.log();
        EXPECT_EQ(game.lastDialog().caption, c.caption);
        EXPECT_FALSE(game.state.busy);
        // Started without faults on the same state. It is accepted only if the failed job gave
        // back both busy and the folder lock, and it must then run to a good end, after a broken
        // uninstall too.
        const auto next = startInstall(game.state, store, false);
        ASSERT_TRUE(next);
        EXPECT_TRUE(waitForJob(*next, "the next install").succeeded());
    }
}

// The fetch holds nothing: when it throws, it ends with its status and no box,
// and an install that holds busy and the lock keeps both.
TEST(Actions, FetchThatThrowsLeavesTheInstallsHoldingsAlone) {
    test::GameFixture game;
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    // The test holds the lock and sets busy itself, in place of a running install. held has to
    // live to the end of the test for the last check to mean anything.
    auto held = GameFolderLock::take(game.state);
    ASSERT_TRUE(held);
    game.state.busy = true;
    // This hook throws whatever the step is called, so the fetch fails at the first one it
    // reports.
    const auto job = startReleaseFetch(game.state, repo.source(), JobFaults{[](const std::string&) {
                                           throw std::runtime_error("no fetch today");
                                       }});
    EXPECT_EQ(waitForJob(job, "the fetch job").status, FetchStatus::RequestFailed);
    EXPECT_EQ(game.state.fetchStatus, FetchStatus::RequestFailed);
    EXPECT_NE(game.log().find("获取api数据意外中止:no fetch today\r\n获取api数据方法失败!\r\n"),
              std::string::npos);
    EXPECT_TRUE(game.dialogs.dialogs().empty());
    EXPECT_TRUE(game.state.busy);
    AppState other;
    other.gameDir = game.dir.path();
    // Still refused: the failed fetch has not released a lock that was never its own.
    EXPECT_FALSE(GameFolderLock::take(other));
}

}  // namespace
}  // namespace tervalis
