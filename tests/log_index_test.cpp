#include <gtest/gtest.h>

#include "shell/log_index.h"

namespace tervalis {
namespace {

TEST(LogIndex, GrowsWithTheLogAndDropsLineEnds) {
    AppState state;
    LogIndex index;
    index.update(state);
    ASSERT_EQ(index.lineCount(), 1u);
    EXPECT_EQ(index.line(0), "插件数据初始化完成");

    appendLog(state, "当前目录:/game");
    appendLog(state, "");
    index.update(state);
    index.update(state);
    ASSERT_EQ(index.lineCount(), 3u);
    EXPECT_EQ(index.line(1), "当前目录:/game");
    EXPECT_EQ(index.line(2), "");

    for (int i = 0; i < 1000; ++i) {
        appendLog(state, "line " + std::to_string(i));
    }
    index.update(state);
    ASSERT_EQ(index.lineCount(), 1003u);
    EXPECT_EQ(index.line(1002), "line 999");
}

}  // namespace
}  // namespace tervalis
