#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
    test::ScreenHarness harness([&] { app::drawDialogs(queue); });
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

}  // namespace
}  // namespace tervalis
