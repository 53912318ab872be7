#include "shell/game_change.h"

#include "state/text_escape.h"

namespace tervalis {

namespace {

// The recorded version is read from a file the player may change: shown escaped.
std::string versionText(const std::string& version) {
    return version.empty() ? "未知" : escapeForDisplay(version);
}

using Look = std::optional<GameChange>;

}  // namespace

std::string gameChangeLogLine(const GameChange& change) {
    const std::string& before = change.recorded.version;
    const std::string& now = change.now.version;
    if (before != now) {
        return "游戏已更新:版本" + versionText(before) + "变为" + versionText(now);
    }
    // The same version text, yet another file: still a new build of the game.
    return "游戏已更新:Gw2-64.exe已改变" + (now.empty() ? "" : ",版本" + versionText(now));
}

void GameChangeWatch::follow(AppState& state, RunningJobs& jobs) {
    if (looking_ && jobs.gameChange && jobs.gameChange->finished()) {
        const Look change = jobs.gameChange->wait();
        // Only the start's look is logged: later ones find the same change.
        if (change && !looked_) {
            appendLog(state, gameChangeLogLine(*change));
        }
        changed_ = change.has_value();
        looked_ = looking_;
        looking_.reset();
        jobs.gameChange.reset();
    }
    const std::uint64_t changes = state.folderChanges;
    if (looking_ || looked_ == changes || state.busy || jobs.anyChanging()) {
        return;
    }
    looking_ = changes;
    const auto none = [](const std::string&) { return Look{}; };
    jobs.gameChange = startJob<Look>(
        "检查游戏版本",
        [gameDir = state.gameDir](const StopToken&) { return gameChangeSinceRecord(gameDir); },
        none, none);
}

}  // namespace tervalis
