#include "shell/settled_buttons.h"

namespace tervalis {

bool operator==(const ButtonRect& a, const ButtonRect& b) {
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

void SettledButtons::beginFrame(Clock::time_point now) {
    for (auto it = buttons_.begin(); it != buttons_.end();) {
        if (it->second.frame == frame_) {
            ++it;
        } else {
            it = buttons_.erase(it);
        }
    }
    ++frame_;
    now_ = now;
}

void SettledButtons::drawn(ButtonId id, const ButtonRect& rect, bool pressBegins) {
    const auto found = buttons_.find(id);
    if (found == buttons_.end() || !(found->second.rect == rect)) {
        buttons_[id] = Standing{rect, now_, std::nullopt, frame_};
    }
    Standing& standing = buttons_[id];
    standing.frame = frame_;
    if (pressBegins) {
        standing.pressBegan = now_;
    }
}

bool SettledButtons::mayAct(ButtonId id) const {
    const auto found = buttons_.find(id);
    if (found == buttons_.end() || !found->second.pressBegan) {
        return false;
    }
    const Standing& standing = found->second;
    return standing.frame == frame_ && standing.since + settleTime_ <= *standing.pressBegan;
}

}  // namespace tervalis
