#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "shell/dialog_queue.h"

namespace tervalis {
namespace {

// Polls until the queue shows a box, for at most a few seconds.
std::optional<DialogQueue::Request> waitForBox(const DialogQueue& queue) {
    for (int i = 0; i < 500 && !queue.front(); ++i) {
        platform::nativePause(10);
    }
    return queue.front();
}

TEST(DialogQueue, BackgroundCallersWaitForTheAnswer) {
    DialogQueue queue;
    const platform::DialogHandler handler = queue.handler();
    std::atomic<int> answered{0};
    bool yes = false;
    std::thread asker([&] {
        yes = handler.askYesNo("是否重装D912PXY插件?", "text");
        answered = 1;
        handler.message("卸载完毕!", "done");
        answered = 2;
    });
    const auto question = waitForBox(queue);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->caption, "是否重装D912PXY插件?");
    EXPECT_TRUE(question->question);
    EXPECT_EQ(answered, 0);
    queue.answerFront(true);

    const auto message = waitForBox(queue);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->caption, "卸载完毕!");
    EXPECT_FALSE(message->question);
    EXPECT_EQ(answered, 1);
    queue.answerFront(false);
    asker.join();
    EXPECT_TRUE(yes);
    EXPECT_EQ(answered, 2);
    EXPECT_FALSE(queue.front());
}

TEST(DialogQueue, TheDrawingThreadQueuesItsBoxesAndGoesOn) {
    DialogQueue queue;
    const platform::DialogHandler handler = queue.handler();
    std::vector<std::string> followUps;
    handler.message("兼容提醒!", "first");
    handler.messageThen("获取本地data.txt文件说明", "second",
                        [&] { followUps.push_back("browser"); });
    // A question cannot wait for the frame that would draw it: No, nothing shown.
    EXPECT_FALSE(handler.askYesNo("question", "text"));

    ASSERT_EQ(queue.front()->caption, "兼容提醒!");
    const std::uint64_t firstId = queue.front()->id;
    queue.answerFront(true);
    ASSERT_EQ(queue.front()->caption, "获取本地data.txt文件说明");
    EXPECT_NE(queue.front()->id, firstId);
    EXPECT_TRUE(followUps.empty());
    queue.answerFront(true);
    EXPECT_EQ(followUps, std::vector<std::string>{"browser"});
    EXPECT_FALSE(queue.front());
}

// Once the window is gone, the box a worker waits in and every box it asks for
// after are answered as a close answers them, without a frame to draw them.
TEST(DialogQueue, AfterTheWindowIsGoneEveryBoxIsAnsweredAsClosed) {
    DialogQueue queue;
    const platform::DialogHandler handler = queue.handler();
    std::vector<bool> answers;
    bool followedUp = false;
    std::thread asker([&] {
        answers.push_back(handler.askYesNo("是否重装D912PXY插件?", "waiting"));
        answers.push_back(handler.askYesNo("是否仍然撤销?", "asked after"));
        handler.messageThen("安装完成!", "done", [&] { followedUp = true; });
    });
    ASSERT_TRUE(waitForBox(queue));
    queue.closeForGood();
    asker.join();
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_TRUE(followedUp);
    EXPECT_FALSE(queue.front());
    handler.message("兼容提醒!", "from the drawing thread");
    EXPECT_FALSE(queue.front()) << "nothing is queued for a window that is gone";
}

}  // namespace
}  // namespace tervalis
