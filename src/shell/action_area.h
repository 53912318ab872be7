#pragma once

#include <string>

#include "shell/order_puzzle.h"
#include "state/app_state.h"

namespace tervalis {

// What the lower half of the first tab shows; exactly one at a time.
enum class ActionArea { OrderPuzzle, DateGate, Progress, Buttons };

ActionArea chooseActionArea(const AppState& state);
// The recovery buttons follow every area but the puzzle while the last fetch failed.
bool showsRecoveryButtons(const AppState& state);

// "请在 5月20日 游戏更新后安装": the manifest counts months from 0.
std::string dateGateText(const AppState& state);
// The puzzle ends, for good once the settings are saved, when its words are in order.
void endPuzzleWhenSolved(AppState& state, const OrderPuzzle& puzzle);
// The date gate's "我要提前安装".
void installBeforeUpdateDay(AppState& state);

// Steps done of the current install, 0 to 1.
float progressFraction(const AppState& state);

}  // namespace tervalis
