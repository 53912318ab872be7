#include <gtest/gtest.h>

#include <thread>

#include "platform/platform.h"
#include "state/app_state.h"
#include "support/recorders.h"

namespace tervalis {
namespace {

TEST(AppState, FreshStateHasTheInitialValues) {
    AppState state;
    EXPECT_EQ(state.logText(), "插件数据初始化完成\r\n");
    EXPECT_EQ(state.get(state.latestFileDate), "未获取到/获取中");
    EXPECT_EQ(state.dxMode, 0);
    EXPECT_EQ(state.d912pxyProfile, 2);
    EXPECT_TRUE(state.showOrderPuzzle);
    EXPECT_TRUE(state.overseasClient);
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(state.fetchStatus, FetchStatus::Fine);
    EXPECT_EQ(state.progressTotal, 0.0f);
    std::vector<std::uint32_t> selectedIds;
    for (const PluginEntry& row : state.plugins) {
        if (row.selected) {
            selectedIds.push_back(row.id);
        }
        EXPECT_TRUE(row.remoteFileName.empty());
        EXPECT_EQ(row.expectedSize, 0);
        EXPECT_FALSE(row.downloadDone);
    }
    EXPECT_EQ(selectedIds, (std::vector<std::uint32_t>{0, 6, 7, 98, 99}));
}

TEST(AppState, CatalogueRowsAreExact) {
    AppState state;
    const std::vector<std::uint32_t> ids = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 96, 97, 98, 99};
    ASSERT_EQ(state.plugins.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(state.plugins[i].id, ids[i]);
    }
    // Two rows share a file name; they are told apart by id and position.
    EXPECT_EQ(state.plugins[11].fileName, "d3d9.dll");
    EXPECT_EQ(state.plugins[13].fileName, "d3d9.dll");
    EXPECT_EQ(state.plugins[9].fileName, "d912pxy\\gw2addon_d912pxy.dll");
    EXPECT_EQ(state.plugins[14].displayName, "ARCDPS插件包装");
    EXPECT_NE(state.plugins[0].helpText.find("BUFF面板（BUFF TABLE）"), std::string::npos);
    EXPECT_NE(state.plugins[10].helpText.find("DefaultPreset.ini \r\n"), std::string::npos);
    EXPECT_NE(state.plugins[10].helpText.find("游戏闪退 \r\n"), std::string::npos);
    EXPECT_EQ(state.plugins[15].helpText, "");
}

TEST(AppState, AppendLogAddsLineEnds) {
    AppState state;
    appendLog(state, "");
    appendLog(state, "第二行");
    EXPECT_EQ(state.logText(), "插件数据初始化完成\r\n\r\n第二行\r\n");
    EXPECT_EQ(state.logFrom(state.logSize() - std::string("第二行\r\n").size()), "第二行\r\n");
    EXPECT_EQ(state.logFrom(state.logSize()), "");
}

TEST(AppState, LogAndStringsAreSafeAcrossThreads) {
    AppState state;
    std::thread writer([&state] {
        for (int i = 0; i < 500; ++i) {
            appendLog(state, "line");
            state.set(state.plugins[3].expectedMd5, std::to_string(i));
        }
    });
    std::size_t seen = 0;
    for (int i = 0; i < 500; ++i) {
        seen += state.logFrom(seen).size();
        state.get(state.plugins[3].expectedMd5);
    }
    writer.join();
    EXPECT_EQ(state.logSize(), std::string("插件数据初始化完成\r\n").size() + 500 * 6);
    EXPECT_EQ(state.get(state.plugins[3].expectedMd5), "499");
}

TEST(AppState, ShowMessageGoesThroughTheDialogHandler) {
    test::DialogRecorder dialogs;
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
