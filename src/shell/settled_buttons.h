#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace tervalis {

// How long a button must have stood where it is before a press on it may act.
// A second click meant for a button that has just gone, as the layout moved
// under a double-click, lands on what took its place and must do nothing.
inline constexpr std::chrono::milliseconds kSettleTime{400};

// Where a button stands on the screen, in pixels.
struct ButtonRect {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};
bool operator==(const ButtonRect& a, const ButtonRect& b);

// Which presses may act: one begun on a button that stood at the same place
// since at least the settle time before, and stayed there until it ended. Fed
// once a frame with every guarded button drawn; a button a frame does not draw
// is new when it comes back, wherever it stands.
class SettledButtons {
  public:
    using Clock = std::chrono::steady_clock;
    using ButtonId = std::uint32_t;

    explicit SettledButtons(Clock::duration settleTime = kSettleTime) : settleTime_(settleTime) {}

    // A new frame, drawn at `now`.
    void beginFrame(Clock::time_point now);
    // A button as this frame draws it; `pressBegins` when a press on it begins
    // in this frame.
    void drawn(ButtonId id, const ButtonRect& rect, bool pressBegins);
    // Whether a press on the button that ends in this frame may act.
    bool mayAct(ButtonId id) const;

  private:
    struct Standing {
        ButtonRect rect;
        Clock::time_point since;
        std::optional<Clock::time_point> pressBegan;
        std::uint64_t frame = 0;
    };

    Clock::duration settleTime_;
    Clock::time_point now_{};
    std::uint64_t frame_ = 0;
    std::unordered_map<ButtonId, Standing> buttons_;
};

}  // namespace tervalis
