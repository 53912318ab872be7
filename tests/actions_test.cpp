#include <gtest/gtest.h>

#include "install/cleanup.h"
#include "install/install_lock.h"
#include "install/install_pipeline.h"
#include "shell/actions.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/wait.h"

namespace tervalis {
namespace {

TEST(Actions, InstallButtonSavesLogsAndStartsOneRun) {
    test::GameFixture game;
    game.addStandardPackages();
    SettingsStore store;
    game.state.uninstalling = true;
    game.state.busy = true;
    EXPECT_FALSE(startInstall(game.state, store, true));
    EXPECT_TRUE(game.state.showOrderPuzzle);

    game.state.busy = false;
    ASSERT_TRUE(startInstall(game.state, store, false));
    EXPECT_FALSE(game.state.showOrderPuzzle);
    EXPECT_FALSE(game.state.uninstalling);
    EXPECT_FALSE(game.state.troubleshootInstall);
    test::waitFor([&] { return !game.state.busy; }, "the install to hand busy back");
    EXPECT_EQ(game.log().rfind("开始保存设置存档\r\n保存设置存档\r\n开始下载进程\r\n", 0), 0u);
    EXPECT_NE(game.read("\\Installcache\\install.ini").find("首次使用 = false\r\n"),
              std::string::npos);
    EXPECT_EQ(game.lastDialog().caption, "安装完成!");
}

TEST(Actions, UninstallButtonRunsOnItsOwnThread) {
    test::GameFixture game;
    game.write("\\addons\\arcdps\\arcdps.ini", "settings");
    game.write("\\d912pxy\\config.ini", "d");
    startUninstall(game.state);
    EXPECT_TRUE(game.state.uninstalling);
    EXPECT_FALSE(game.state.busy);
    test::waitFor([&] { return game.lastDialog().caption == "卸载完毕!"; },
                  "the uninstall's closing box");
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
    ASSERT_TRUE(lockGameFolder(game.state));
    EXPECT_FALSE(startInstall(other, store, false));
    EXPECT_FALSE(startUninstall(other));
    EXPECT_FALSE(other.busy);
    EXPECT_FALSE(other.uninstalling);
    EXPECT_FALSE(game.exists("\\Installcache\\install.ini"));
    EXPECT_EQ(game.lastDialog().caption, "游戏目录正被占用!");
    EXPECT_EQ(game.lastDialog().text, "另一个安装或卸载正在使用这个游戏目录\r\n请等它结束后再试!");
    EXPECT_EQ(other.logText(),
              "插件数据初始化完成\r\n另一个安装或卸载正在使用这个游戏目录,已取消\r\n"
              "另一个安装或卸载正在使用这个游戏目录,已取消\r\n");

    // The end of a run releases the folder: the final report, or the uninstall's box.
    reportInstallResult(game.state, 0);
    ASSERT_TRUE(beginUninstall(other));
    EXPECT_FALSE(lockGameFolder(game.state));
    uninstallPlugins(other);
    EXPECT_TRUE(lockGameFolder(game.state));
    unlockGameFolder(game.state);
}

}  // namespace
}  // namespace tervalis
