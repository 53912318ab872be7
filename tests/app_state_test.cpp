/*
 * Checks the state that the tool's threads and its install code share: the defaults, the log, the
 * release record and the game paths built from it. The first test goes furthest, carrying a fresh
 * state's choices into a prepared game folder and running real installs with them. Others act on
 * the state directly: a manifest or a finished Release changes the record, appendLog adds to the
 * log, and readers take a snapshot or the text after an offset.
 */
#include <gtest/gtest.h>

#include <thread>

#include "install/plan_executor.h"
#include "platform/platform.h"
#include "remote/manifest.h"
#include "state/app_state.h"
#include "support/game_fixture.h"
#include "support/recorders.h"

namespace tervalis {
namespace {

// A player who changes nothing gets arcdps with the two 神油 extensions, in
// DX9, with the wrapper and the loader; ticking d912pxy alone then takes the
// low-end profile.
TEST(AppState, FreshStateInstallsTheDefaultLayout) {
    const AppState fresh;
    EXPECT_EQ(fresh.logText(), "插件数据初始化完成\r\n");
    EXPECT_EQ(fresh.release()->latestFileDate, "未获取到/获取中");
    test::GameFixture game;
    game.addStandardPackages();
    // The fixture has its own game folder and release, so just the player's choices are carried
    // over, each read out with load().
    for (std::size_t position = 0; position < kPluginCount; ++position) {
        game.state.plugins[position].selected = fresh.plugins[position].selected.load();
    }
    game.state.dxMode = fresh.dxMode.load();
    EXPECT_EQ(installPlugins(game.run(), *game.state.release()).failedCount(), 0);
    EXPECT_EQ(game.read("\\addons\\arcdps\\gw2addon_arcdps.dll"), "arcdps");
    EXPECT_EQ(game.read("\\addons\\arcdps\\d3d9_arcdps_SY_CN_Tool.dll"), "ext-6");
    EXPECT_EQ(game.read("\\addons\\arcdps\\d3d9_arcdps_MountTool.dll"), "ext-7");
    EXPECT_EQ(game.read("\\addons\\d3d9_wrapper\\gw2addon_d3d9_wrapper.dll"), "wrapper");
    EXPECT_EQ(game.read("\\bin64\\d3d9.dll"), "loader-d3d9");
    EXPECT_EQ(game.read("\\addonLoader.dll"), "addon-loader");
    for (const char* absent : {"\\addons\\arcdps\\d3d9_arcdps_sct.dll", "\\addons\\d912pxy",
                               "\\addons\\ReShade64", "\\d3d11.dll", "\\d3d9.dll"}) {
        EXPECT_FALSE(game.exists(absent)) << absent;
    }

    game.select({kD912pxy});
    // The profile was not carried over with the selection and the mode above; without this line
    // config.ini would follow the fixture's own setting.
    game.state.d912pxyProfile = fresh.d912pxyProfile.load();
    installPlugins(game.run(), *game.state.release());
    EXPECT_EQ(game.read("\\addons\\d912pxy\\config.ini"), "profile-2");
}

// Manifest files name rows by id: the support rows' ids reach their rows, and
// the two rows that share the file name d3d9.dll stay apart.
TEST(AppState, ManifestIdsReachTheirRowsAlone) {
    AppState state;
    const bool applied =
        applyManifest(state, R"({"yer":2000,"mos":0,"days":1,"fileday":"d","dxmd5":"","files":[
            {"id":97,"name":"wg.zip","md5":"m97","size":1},
            {"id":99,"name":"peizi.zip","md5":"m99","size":2},
            {"id":11,"name":"sweetfx.zip","md5":"m11","size":3},
            {"id":50,"name":"nobody.zip","md5":"m50","size":4}]})");
    ASSERT_TRUE(applied);
    std::vector<std::string> names;
    for (const ReleaseRow& row : state.release()->rows) {
        names.push_back(row.remoteFileName);
    }
    // Ids are not positions: 97 lands at 13 and 99 at 15, while 11 happens to equal its position.
    // Id 50 belongs to no row, so it is passed over and the manifest still counts as applied.
    EXPECT_EQ(names, (std::vector<std::string>{"", "", "", "", "", "", "", "", "", "", "",
                                               "sweetfx.zip", "", "wg.zip", "", "peizi.zip"}));
}

TEST(AppState, AppendLogAddsLineEnds) {
    AppState state;
    appendLog(state, "");
    appendLog(state, "第二行");
    EXPECT_EQ(state.logText(), "插件数据初始化完成\r\n\r\n第二行\r\n");
    // Offsets count bytes, not characters: in UTF-8 the last line is 9 bytes of text and 2 of line
    // end, so reading starts 11 bytes before the end.
    EXPECT_EQ(state.logFrom(state.logSize() - std::string("第二行\r\n").size()), "第二行\r\n");
    EXPECT_EQ(state.logFrom(state.logSize()), "");
}

// A reader never sees a release half published: every row of a snapshot comes
// from the same release.
TEST(AppState, LogAndReleasesAreSafeAcrossThreads) {
    AppState state;
    std::thread writer([&state] {
        for (int i = 0; i < 500; ++i) {
            appendLog(state, "line");
            Release release;
            for (ReleaseRow& row : release.rows) {
                row.expectedMd5 = std::to_string(i);
            }
            release.d912pxyMd5 = std::to_string(i);
            state.publish(std::move(release));
        }
    });
    std::size_t seen = 0;
    for (int i = 0; i < 500; ++i) {
        seen += state.logFrom(seen).size();
        // One snapshot serves the whole inner loop. Asking the state again for each row could
        // return a later release and break the comparison.
        const auto release = state.release();
        for (const ReleaseRow& row : release->rows) {
            ASSERT_EQ(row.expectedMd5, release->d912pxyMd5);
        }
    }
    writer.join();
    // "line" with its line end is 6 bytes, so 500 appends add 3000 bytes, and a lost one would
    // show here.
    EXPECT_EQ(state.logSize(), std::string("插件数据初始化完成\r\n").size() + 500 * 6);
    EXPECT_EQ(state.release()->rows[3].expectedMd5, "499");
}

TEST(AppState, ShowMessageGoesThroughTheDialogHandler) {
    test::DialogRecorder dialogs;
    // The call comes from a second thread, joined before the recorder is read, so the handler must
    // reach across threads.
    std::thread([] { showMessage("标题", "内容"); }).join();
    ASSERT_EQ(dialogs.dialogs().size(), 1u);
    EXPECT_EQ(dialogs.dialogs()[0].caption, "标题");
    EXPECT_EQ(dialogs.dialogs()[0].text, "内容");
}

TEST(AppState, GamePathUsesTheNativeSeparator) {
    AppState state;
    state.gameDir = "/games/gw2";
    const std::string sep(1, platform::kSeparator);
    EXPECT_EQ(gamePath(state, "\\addons\\arcdps"), "/games/gw2" + sep + "addons" + sep + "arcdps");
}

}  // namespace
}  // namespace tervalis
