#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "shell/log_keeping.h"
#include "state/cache_files.h"
#include "state/game_folder_lock.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/system.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

// The file has the log's lines, earlier ones first, each there once it is
// appended, never the token; one at its limit when opened becomes the earlier
// file, and the one kept before goes.
TEST(LogFile, LinesAsTheyComeTheEarlierFileKeptTheTokenNever) {
    test::GameFixture game;
    const std::string file = game.path("\\Installcache\\tervalis.log");
    const std::string earlier = game.path("\\Installcache\\tervalis.old.log");
    game.write("\\Installcache\\tervalis.old.log", "the oldest session\r\n");
    game.write("\\Installcache\\tervalis.log", std::string(40, 'x'));
    appendLog(game.state, "开始获取api数据");
    ASSERT_TRUE(keepLogFile(game.state, "s3cret-token", 40));
    EXPECT_EQ(test::readFile(earlier), std::string(40, 'x'));
    EXPECT_EQ(test::readFile(file), game.state.logText());

    appendLog(game.state, "请求 ?access_token=s3cret-token 失败");
    std::string shown = game.state.logText();
    shown.replace(shown.find("s3cret-token"), 12, "***");
    EXPECT_EQ(test::readFile(file), shown);

    // Below the limit, or while another program holds the folder, the file
    // goes on where it was.
    AppState next;
    next.gameDir = game.state.gameDir;
    {
        const auto held = GameFolderLock::take(game.state);
        ASSERT_TRUE(held);
        ASSERT_TRUE(keepLogFile(next, "", 1));
    }
    EXPECT_EQ(test::readFile(earlier), std::string(40, 'x'));
    EXPECT_EQ(test::readFile(file).rfind("插件数据初始化完成\r\n"),
              test::readFile(file).size() - std::string("插件数据初始化完成\r\n").size());

    // A folder without its cache folder is not written to.
    AppState elsewhere;
    elsewhere.gameDir = game.path("\\addons");
    EXPECT_FALSE(keepLogFile(elsewhere, ""));
    EXPECT_FALSE(platform::pathExists(game.path("\\addons\\Installcache")));
    for (const char* name : {kLogFileName, kEarlierLogFileName}) {
        EXPECT_TRUE(isReservedCacheName(name)) << name;
    }

    // Nothing is written through a link, which could lead out of the game folder.
    test::TempDir outside;
    for (const char* name : {"tervalis.log", "tervalis.old.log"}) {
        platform::removeFile(game.path(std::string("\\Installcache\\") + name));
        const std::string link = game.path(std::string("\\Installcache\\") + name);
        // Wine makes a link that its own calls do not show as one.
        if (!test::makeFileLink(outside / "\\elsewhere.log", link) || !platform::isLink(link)) {
            GTEST_SKIP() << "this system cannot make a link to a file that shows as one";
        }
        AppState linked;
        linked.gameDir = game.state.gameDir;
        EXPECT_FALSE(keepLogFile(linked, "", 1)) << name;
        EXPECT_FALSE(platform::pathExists(outside / "\\elsewhere.log")) << name;
        platform::removeLink(link);
    }
}

}  // namespace
}  // namespace tervalis
