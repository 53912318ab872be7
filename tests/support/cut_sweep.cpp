/*
 * Picks the places for a crash sweep to cut at, striding forward until a run reaches its end, then
 * halving back to the last place.
 */
#include "support/cut_sweep.h"

#include <cstdlib>

namespace tervalis::test {

int cutStride() {
    const char* text = std::getenv("TERVALIS_CUT_STRIDE");
    const long stride = text == nullptr ? 1 : std::strtol(text, nullptr, 10);
    // Text that is no number, zero, negatives and values above 1000 all fall back to 1.
    return stride >= 1 && stride <= 1000 ? static_cast<int>(stride) : 1;
}

void CutSweep::cutShort() {
    lastCut_ = next_;
    step();
}

void CutSweep::ranToTheEnd() {
    pastTheEnd_ = next_;
    step();
}

void CutSweep::step() {
    if (pastTheEnd_ == 0) {
        next_ = lastCut_ + stride_;
    } else {
        // With stride 4 and six places the cuts go 1, 5, 9, 7, 6: 9 and 7 run to the end, 6 is
        // cut, and a gap of 1 ends the sweep.
        next_ = pastTheEnd_ - lastCut_ > 1 ? lastCut_ + (pastTheEnd_ - lastCut_) / 2 : 0;
    }
}

}  // namespace tervalis::test
