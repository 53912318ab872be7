#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace tervalis {
namespace {

using test::ScreenFixture;

TEST(LogTab, FollowsNewLinesAtTheEndAndStaysPutWhenScrolledUp) {
    ScreenFixture f;
    for (int i = 0; i < 200000; ++i) {
        appendLog(f.game.state, "line " + std::to_string(i));
    }
    // A tab bar lays its tabs out in its second frame.
    f.harness.frames(2);
    f.harness.click("安装日志");
    f.harness.frames(2);
    auto scroll = test::childScroll("##optx");
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->maxY, 0.0f);
    EXPECT_EQ(scroll->y, scroll->maxY);
    EXPECT_LT(ImGui::GetDrawData()->TotalVtxCount, 20000) << "only the visible lines are drawn";

    appendLog(f.game.state, "开始下载进程");
    f.harness.frames(2);
    scroll = test::childScroll("##optx");
    EXPECT_EQ(scroll->y, scroll->maxY);

    // Scrolled up out of the last 5%, the view no longer follows.
    f.harness.wheel(ImVec2(170.0f, 300.0f), 20000.0f);
    const float parked = test::childScroll("##optx")->y;
    EXPECT_LT(parked, 0.95f * scroll->maxY);
    appendLog(f.game.state, "下载完成");
    f.harness.frames(2);
    EXPECT_EQ(test::childScroll("##optx")->y, parked);
    EXPECT_GT(test::childScroll("##optx")->maxY, scroll->maxY);
}

// One line far wider than the view among short ones, in a log taller than the
// view: the horizontal range stays the same whether that line is in view, at
// the view's top edge while the view follows the end, or long gone above it.
TEST(LogTab, HorizontalRangeIsTheWidestLineOfTheWholeLog) {
    ScreenFixture f;
    for (int i = 0; i < 40; ++i) {
        appendLog(f.game.state, "short " + std::to_string(i));
    }
    std::string wide = "解析获取的插件信息数据";
    for (int i = 0; i < 5; ++i) {
        wide += wide;
    }
    appendLog(f.game.state, wide);
    f.harness.frames(2);
    f.harness.click("安装日志");
    f.harness.frames(2);
    const test::ScrollState first = *test::childScroll("##optx");
    EXPECT_TRUE(first.horizontalBar);
    EXPECT_GT(first.maxX, 340.0f);

    // Line by line the wide one moves up past the top edge and out of view.
    for (int i = 0; i < 60; ++i) {
        appendLog(f.game.state, "line " + std::to_string(i));
        for (int frame = 0; frame < 3; ++frame) {
            f.harness.frame();
            const test::ScrollState now = *test::childScroll("##optx");
            ASSERT_TRUE(now.horizontalBar) << "line " << i << ", frame " << frame;
            ASSERT_EQ(now.maxX, first.maxX) << "line " << i << ", frame " << frame;
            ASSERT_EQ(now.y, now.maxY) << "the view follows the end";
        }
    }
    // The construction line and 40 short lines lie above the wide one.
    EXPECT_GT(test::childScroll("##optx")->y, 42 * ImGui::GetTextLineHeight())
        << "the wide line is out of view";
    f.harness.wheel(ImVec2(170.0f, 300.0f), 1000.0f);
    EXPECT_EQ(test::childScroll("##optx")->y, 0.0f);
    EXPECT_EQ(test::childScroll("##optx")->maxX, first.maxX);
}

// 复制 puts the whole log on the clipboard, as the log holds it, for a player
// to paste where they ask for help; the line beside it says where the file is.
TEST(LogTab, CopyPutsTheWholeLogOnTheClipboard) {
    ScreenFixture f;
    appendLog(f.game.state, "ARCDPS插件下载完成");
    f.harness.frames(2);
    f.harness.click("安装日志");
    EXPECT_TRUE(f.harness.showsText(app::kLogFileHint)) << f.harness.text();
    f.harness.click(app::kLogCopyButton);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), f.game.state.logText());
    EXPECT_NE(f.game.state.logText().find("ARCDPS插件下载完成\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tervalis
