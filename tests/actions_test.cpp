#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tervalis
