/*
 * Works out what the window's action area shows and how full its progress bar is, from flags and
 * counters in AppState. chooseActionArea holds the ranking, and through it both the recovery
 * buttons and the game notice give way to the puzzle. The remaining functions clear a flag or ask
 * the install job to stop.
 */
#include "shell/action_area.h"

#include <algorithm>

namespace tervalis {

// The first flag set wins, in the order puzzle, date gate, progress; a busy state behind an active
// gate therefore still shows the gate.
ActionArea chooseActionArea(const AppState& state) {
    if (state.showOrderPuzzle) {
        return ActionArea::OrderPuzzle;
    }
    if (state.dateGateActive) {
        return ActionArea::DateGate;
    }
    if (state.busy) {
        return ActionArea::Progress;
    }
    return ActionArea::Buttons;
}

bool showsRecoveryButtons(const AppState& state) {
    return chooseActionArea(state) != ActionArea::OrderPuzzle &&
           state.fetchStatus != FetchStatus::Fine;
}

bool showsGameNotice(const AppState& state, bool gameChanged, bool addonsInPlace) {
    return gameChanged && addonsInPlace && chooseActionArea(state) != ActionArea::OrderPuzzle;
}

TabSpacing firstTabSpacing(bool recoveryButtons, bool gameNotice) {
    if (recoveryButtons && gameNotice) {
        return TabSpacing::Tighter;
    }
    return recoveryButtons || gameNotice ? TabSpacing::Tight : TabSpacing::Usual;
}

std::string dateGateText(const AppState& state) {
    // gateMonth counts from 0: a value of 6 with day 15 reads 7月15日.
    return "请在 " + std::to_string(state.gateMonth + 1) + "月" + std::to_string(state.gateDay) +
           "日 游戏更新后安装";
}

void endPuzzleWhenSolved(AppState& state, const OrderPuzzle& puzzle) {
    if (puzzle.solved()) {
        state.showOrderPuzzle = false;
    }
}

void installBeforeUpdateDay(AppState& state) {
    state.dateGateActive = false;
}

// A download under way counts as the part of its step it has received, so the
// bar moves from the first byte; the counters themselves count whole steps.
float progressFraction(const AppState& state) {
    const float total = state.progressTotal;
    if (total <= 0.0f) {
        return 0.0f;
    }
    // With 4 steps in all, 1 done and one selected row downloading at 0.5, done becomes 1.5 and
    // the result is 0.375.
    float done = state.progressDone;
    for (const PluginEntry& row : state.plugins) {
        if (row.selected && row.downloading && !row.downloadDone) {
            done += std::clamp(row.progress.load(), 0.0f, 1.0f);
        }
    }
    return std::min(done / total, 1.0f);
}

ProgressView progressView(const AppState& state) {
    if (state.waitingForFetch) {
        return {"正在获取插件数据,获取完成后开始安装", true};
    }
    return {"正在行动中", false};
}

void cancelFetchWait(const RunningJobs& jobs) {
    // There may be no install job; when there is one, this only asks it to stop and does not wait
    // for it to end.
    if (jobs.install) {
        jobs.install->requestStop();
    }
}

}  // namespace tervalis
