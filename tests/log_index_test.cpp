/*
 * Checks that LogIndex keeps up with a growing log. Lines are appended to the state, update()
 * takes in what is new with a width function from the caller, and the tests read back line count,
 * text and greatest width.
 */
#include <gtest/gtest.h>

#include <map>

#include "shell/log_index.h"

namespace tervalis {
namespace {

// A width of one per byte, and how often each line was measured.
struct Measure {
    float operator()(std::string_view line) {
        // Counts by text, so a test must use different lines to tell their counts apart.
        ++measured[std::string(line)];
        return static_cast<float>(line.size());
    }
    std::map<std::string, int> measured;
};

TEST(LogIndex, GrowsWithTheLogAndDropsLineEnds) {
    AppState state;
    LogIndex index;
    const auto width = [](std::string_view) { return 0.0f; };
    index.update(state, width);
    ASSERT_EQ(index.lineCount(), 1u);
    EXPECT_EQ(index.line(0), "插件数据初始化完成");

    appendLog(state, "当前目录:/game");
    appendLog(state, "");
    index.update(state, width);
    // A second update without new text must add no lines.
    index.update(state, width);
    ASSERT_EQ(index.lineCount(), 3u);
    EXPECT_EQ(index.line(1), "当前目录:/game");
    EXPECT_EQ(index.line(2), "");

    for (int i = 0; i < 1000; ++i) {
        appendLog(state, "line " + std::to_string(i));
    }
    index.update(state, width);
    // The 3 earlier lines and 1000 new ones, taken in by a single update.
    ASSERT_EQ(index.lineCount(), 1003u);
    EXPECT_EQ(index.line(1002), "line 999");
}

TEST(LogIndex, KeepsTheWidestLineMeasuringEachOnce) {
    AppState state;
    LogIndex index;
    Measure measure;
    const auto width = [&](std::string_view line) { return measure(line); };
    const std::string wide(300, 'w');
    appendLog(state, "short");
    appendLog(state, wide);
    for (int i = 0; i < 100; ++i) {
        appendLog(state, "line " + std::to_string(i));
        index.update(state, width);
        index.update(state, width);
        // The wide line must still lead after later, shorter ones, without being measured again.
        EXPECT_EQ(index.widestLine(), 300.0f) << "after line " << i;
    }
    EXPECT_EQ(measure.measured[wide], 1);
    EXPECT_EQ(measure.measured["line 99"], 1);
    EXPECT_EQ(measure.measured["short"], 1);
}

}  // namespace
}  // namespace tervalis
