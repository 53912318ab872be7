#pragma once

#include <string>

#include "shell/order_puzzle.h"
#include "shell/running_jobs.h"
#include "state/app_state.h"

namespace tervalis {

// What the lower half of the first tab shows; exactly one at a time.
enum class ActionArea { OrderPuzzle, DateGate, Progress, Buttons };

ActionArea chooseActionArea(const AppState& state);
// The recovery buttons follow every area but the puzzle while the last fetch failed.
bool showsRecoveryButtons(const AppState& state);
// The game's notice heads every area but the puzzle while the game differs
// from what the last install or switch recorded and there are add-ons its
// 停用插件 could switch off.
bool showsGameNotice(const AppState& state, bool gameChanged, bool addonsInPlace);

// How close the first tab's lines stand. The recovery buttons, like the game's
// notice, need more lines than the window has room for at the usual spacing:
// either makes the lines tight; both make the frames thinner too.
enum class TabSpacing { Usual, Tight, Tighter };
TabSpacing firstTabSpacing(bool recoveryButtons, bool gameNotice);

// "请在 5月20日 游戏更新后安装": the manifest counts months from 0.
std::string dateGateText(const AppState& state);
// The puzzle ends, for good once the settings are saved, when its words are in order.
void endPuzzleWhenSolved(AppState& state, const OrderPuzzle& puzzle);
// The date gate's "我要提前安装".
void installBeforeUpdateDay(AppState& state);

// Steps done of the current install, 0 to 1, the download under way counted
// by its bytes.
float progressFraction(const AppState& state);

// What the progress view shows: its line, and 取消 while the install waits for
// the fetch (the install has not begun and may be dropped).
struct ProgressView {
    const char* text;
    bool cancelButton;
};
ProgressView progressView(const AppState& state);
inline constexpr const char* kCancelWaitLabel = "取消";
// 取消: the install waiting for the fetch ends without installing.
void cancelFetchWait(const RunningJobs& jobs);

}  // namespace tervalis
