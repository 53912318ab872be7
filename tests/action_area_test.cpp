#include <gtest/gtest.h>

#include "shell/action_area.h"
#include "shell/order_puzzle.h"

namespace tervalis {
namespace {

TEST(ActionArea, OneAreaAtATimeAndRecoveryNeverUnderThePuzzle) {
    struct Case {
        std::string name;
        bool puzzle;
        bool gate;
        bool busy;
        ActionArea area;
    };
    // Each row clears one more flag from the top, so a row with several flags set proves which one
    // wins.
    const std::vector<Case> cases = {
        {"puzzle first", true, true, true, ActionArea::OrderPuzzle},
        {"then the date gate", false, true, true, ActionArea::DateGate},
        {"then the progress view", false, false, true, ActionArea::Progress},
        {"else the buttons", false, false, false, ActionArea::Buttons},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.showOrderPuzzle = c.puzzle;
        state.dateGateActive = c.gate;
        state.busy = c.busy;
        EXPECT_EQ(chooseActionArea(state), c.area);
        EXPECT_FALSE(showsRecoveryButtons(state));
        // Set after the first check, so the same state is seen without and with a failed fetch.
        state.fetchStatus = FetchStatus::BadReply;
        EXPECT_EQ(showsRecoveryButtons(state), c.area != ActionArea::OrderPuzzle);
    }
}

TEST(ActionArea, DateGateShowsTheMonthCountedFromOne) {
    AppState state;
    state.gateMonth = 4;
    state.gateDay = 20;
    // gateMonth 4 reads as month 5, since months count from zero; the day is shown as stored.
    EXPECT_EQ(dateGateText(state), "请在 5月20日 游戏更新后安装");
    state.dateGateActive = true;
    installBeforeUpdateDay(state);
    EXPECT_FALSE(state.dateGateActive);
}

// Whole steps over all of them, the download under way counted by the part
// of its step it has received: the bar moves from the first byte.
TEST(ActionArea, ProgressIsDoneOverTotalWithTheDownloadUnderWay) {
    AppState state;
    EXPECT_EQ(progressFraction(state), 0.0f);
    state.progressTotal = 8.0f;
    state.progressDone = 2.0f;
    EXPECT_EQ(progressFraction(state), 0.25f);
    PluginEntry& arcdps = state.plugins[kArcdps];
    arcdps.selected = true;
    arcdps.downloading = true;
    arcdps.progress = 0.5f;
    EXPECT_EQ(progressFraction(state), 2.5f / 8.0f);
    // A size that was stale counts no more than its step.
    arcdps.progress = 3.0f;
    EXPECT_EQ(progressFraction(state), 3.0f / 8.0f);
    arcdps.downloadDone = true;
    state.progressDone = 3.0f;
    EXPECT_EQ(progressFraction(state), 3.0f / 8.0f);
}

TEST(OrderPuzzle, OnlyTheSentenceOrderSolvesIt) {
    OrderPuzzle puzzle;
    EXPECT_EQ(puzzle.word(0), "模式");
    EXPECT_FALSE(puzzle.solved());
    // Dropping a word on its own place changes nothing.
    puzzle.drop(2, 2);
    EXPECT_EQ(puzzle.word(2), "我已设置");
    puzzle.drop(2, 0);  // 我已设置 窗口全屏 模式 游戏为
    // A drop swaps two words. Were the word inserted instead, this move would already give the
    // solved order and the next check would fail.
    puzzle.drop(3, 1);  // 我已设置 游戏为 模式 窗口全屏
    EXPECT_FALSE(puzzle.solved());
    puzzle.drop(3, 2);  // 我已设置 游戏为 窗口全屏 模式
    EXPECT_TRUE(puzzle.solved());
    // Place 7 does not exist, so the drop must leave the solved order alone.
    puzzle.drop(0, 7);
    EXPECT_TRUE(puzzle.solved());
}

}  // namespace
}  // namespace tervalis
