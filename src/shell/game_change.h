#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/running_jobs.h"
#include "state/app_state.h"
#include "state/game_record.h"

namespace tervalis {

// The main screen's notice while the game differs from what the last install
// or switch of the add-ons recorded; two lines, as one is wider than the
// window.
inline constexpr std::array<const char*, 2> kGameChangedNotice = {
    "游戏已更新。如果游戏启动后闪退，", "请先停用插件，等插件更新后再启用。"};

// "游戏已更新:版本1.0.1变为1.0.2"; an unknown version is "未知".
std::string gameChangeLogLine(const GameChange& change);

// Whether the notice shows: Gw2-64.exe is compared with its record by a job at
// the first look, which logs the change once, and again, quietly, once a run
// or a put-back has ended (an install or a switch records the game anew),
// never while a run changes the folder. Each frame only reads what is done.
class GameChangeWatch {
  public:
    // Once a frame, on the drawing thread.
    void follow(AppState& state, RunningJobs& jobs);
    bool noticeShown() const { return changed_; }

  private:
    std::optional<std::uint64_t> looking_;
    std::optional<std::uint64_t> looked_;
    bool changed_ = false;
};

}  // namespace tervalis
