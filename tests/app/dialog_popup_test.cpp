#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include <imgui_internal.h>

#include "app/screen.h"
#include "platform/platform.h"
#include "screen_harness.h"
#include "support/wait.h"

namespace tervalis {
namespace {

// The window's own boxes: a question from a worker waits for the click; a
// message from the drawing thread shows on the next frame.
TEST(DialogPopup, BoxesAreDrawnAndAnsweredInTheWindow) {
    DialogQueue queue;
    SettledButtons settled(SettledButtons::Clock::duration::zero());
    test::ScreenHarness harness(
        [&] { app::drawDialogs(queue, settled, SettledButtons::Clock::now()); });
    const platform::DialogHandler handler = queue.handler();
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = handler.askYesNo("是否重装D912PXY插件?", "发现已存在"); });
    EXPECT_TRUE(test::waitFor([&] { return queue.front().has_value(); }, "the worker's question"));
    // A popup that sizes itself to its text needs a frame to do so.
    harness.frames(2);
    EXPECT_TRUE(harness.showsText("发现已存在"));
    harness.click("是");
    if (queue.front()) {
        ADD_FAILURE() << "the click did not answer the box";
        queue.answerFront(false);
    }
    worker.join();
    EXPECT_EQ(answer, 1);

    handler.message("兼容提醒!", "近期此款插件兼容性堪忧请谨慎安装!");
    harness.frames(2);
    EXPECT_TRUE(harness.showsText("近期此款插件兼容性堪忧请谨慎安装!"));
    harness.click("确定");
    harness.frame();
    EXPECT_FALSE(queue.front());
    EXPECT_FALSE(harness.shown("确定"));
}

// A box that comes up under a click does not take it: its buttons answer once
// they have stood the settle time; Enter answers at once.
TEST(DialogPopup, ButtonsAnswerOnlyOnceTheBoxStandsStill) {
    DialogQueue queue;
    SettledButtons settled;
    SettledButtons::Clock::time_point now{};
    test::ScreenHarness harness([&] { app::drawDialogs(queue, settled, now); });
    const platform::DialogHandler handler = queue.handler();
    std::optional<bool> answer;
    handler.askYesNoThen("是否撤销?", "是否撤销?", [&](bool yes) { answer = yes; });
    harness.frames(2);
    harness.click("否");
    EXPECT_FALSE(answer) << "the box had only just come up";
    now += kSettleTime;
    harness.click("是");
    EXPECT_EQ(answer, true);

    bool closed = false;
    handler.messageThen("安装完成!", "安装完成!", [&] { closed = true; });
    harness.frames(2);
    harness.click("确定");
    EXPECT_FALSE(closed);
    harness.pressKey(ImGuiKey_Enter);
    EXPECT_TRUE(closed);
}

// A box's text is broken between names, never inside one, and the box lies
// inside the window.
TEST(DialogPopup, TextWrapsBetweenNamesInsideTheWindow) {
    DialogQueue queue;
    SettledButtons settled(SettledButtons::Clock::duration::zero());
    test::ScreenHarness harness(
        [&] { app::drawDialogs(queue, settled, SettledButtons::Clock::now()); });
    queue.handler().message(
        "获取本地data.txt文件说明",
        "请复制打开的浏览器网页中全部内容,在Installcache目录下新建名为data的文本"
        "文档(即data.txt),打开它粘贴你复制的内容并保存后,点击-解析本地data."
        "txt文件-按钮\r\n点击确定打开网页");
    harness.frames(2);
    ASSERT_TRUE(harness.showsText("data.txt)"));
    const std::string& shown = harness.text();
    EXPECT_NE(shown.substr(0, shown.find("按钮")).find('\n'), std::string::npos)
        << "wider than the box, so wrapped: " << shown;
    EXPECT_EQ(shown.find("d\nata"), std::string::npos) << shown;
    EXPECT_NE(shown.find("解析本地data.txt文件"), std::string::npos) << shown;
    const ImGuiWindow* box = nullptr;
    for (ImGuiWindow* window : GImGui->Windows) {
        if ((window->Flags & ImGuiWindowFlags_Modal) != 0 && window->Active) {
            box = window;
        }
    }
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->Pos.x, 0.0f);
    EXPECT_LE(box->Pos.x + box->Size.x, 340.0f);
    queue.answerFront(true);
}

}  // namespace
}  // namespace tervalis
