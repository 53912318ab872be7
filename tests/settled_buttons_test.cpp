/*
 * Replays short sequences of frames into a SettledButtons and checks whether a press may act once
 * it has ended. The times are written into the cases and handed to beginFrame, so nothing waits on
 * a real clock. In each frame beginFrame comes first, then one drawn call per button, and mayAct
 * is asked after the last frame.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "shell/settled_buttons.h"

namespace tervalis {
namespace {

using std::chrono::milliseconds;

constexpr SettledButtons::ButtonId kPressed = 1;
constexpr SettledButtons::ButtonId kOther = 2;
// The two places differ only in their second and fourth numbers, so swapping one for the other
// stands for a layout shift.
const ButtonRect kHere{8.0f, 412.0f, 90.0f, 431.0f};
const ButtonRect kLower{8.0f, 478.0f, 90.0f, 499.0f};

struct Drawn {
    SettledButtons::ButtonId id;
    ButtonRect rect;
    // True in the one frame where the press starts; the default lets the other rows leave it out.
    bool pressBegins = false;
};

struct Frame {
    // Counted from the clock's epoch, not from the frame before.
    int ms;
    // May be empty: such a frame still reaches beginFrame, which is how a button goes missing.
    std::vector<Drawn> buttons;
};

// Frames drawn at their times; the press on kPressed ends in the last one.
TEST(SettledButtons, APressActsOnlyOnAButtonThatStoodStill) {
    struct Case {
        const char* name;
        int settleMs;
        std::vector<Frame> frames;
        bool acts;
    };
    // The first case has stood exactly 400 - 0 = 400 ms, so the limit itself counts as settled;
    // the second has 450 - 100 = 350 and fails.
    const std::vector<Case> cases = {
        {"steady for the settle time before the press",
         400,
         {{0, {{kPressed, kHere}}}, {400, {{kPressed, kHere, true}}}, {450, {{kPressed, kHere}}}},
         true},
        {"appeared less than the settle time before the press",
         400,
         {{0, {}},
          {100, {{kPressed, kHere}}},
          {450, {{kPressed, kHere, true}}},
          {500, {{kPressed, kHere}}}},
         false},
        {"moved less than the settle time before the press",
         400,
         {{0, {{kPressed, kLower}}},
          {500, {{kPressed, kHere}}},
          {600, {{kPressed, kHere, true}}},
          {650, {{kPressed, kHere}}}},
         false},
        {"gone for a frame, back at the same place",
         400,
         {{0, {{kPressed, kHere}}},
          {100, {}},
          {200, {{kPressed, kHere}}},
          {500, {{kPressed, kHere, true}}},
          {550, {{kPressed, kHere}}}},
         false},
        {"steady, the layout moved during the press",
         400,
         {{0, {{kPressed, kHere}}},
          {500, {{kPressed, kHere, true}}},
          {550, {{kPressed, kLower}}},
          {600, {{kPressed, kLower}}}},
         false},
        {"steady while another button moved",
         400,
         {{0, {{kPressed, kHere}, {kOther, kLower}}},
          {400, {{kPressed, kHere, true}, {kOther, kHere}}},
          {450, {{kPressed, kHere}, {kOther, kLower}}}},
         true},
        {"no settle time: pressed as it appears",
         0,
         {{0, {}}, {10, {{kPressed, kHere, true}}}, {20, {{kPressed, kHere}}}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per case, so that no place or time carries over.
        SettledButtons settled{milliseconds(c.settleMs)};
        for (const Frame& frame : c.frames) {
            settled.beginFrame(SettledButtons::Clock::time_point(milliseconds(frame.ms)));
            for (const Drawn& button : frame.buttons) {
                settled.drawn(button.id, button.rect, button.pressBegins);
            }
        }
        EXPECT_EQ(settled.mayAct(kPressed), c.acts);
    }
}

}  // namespace
}  // namespace tervalis
