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

}  // namespace
}  // namespace tervalis
