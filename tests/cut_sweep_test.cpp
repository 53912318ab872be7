/*
 * Plays a run that can be cut at a known number of places against a CutSweep, and checks both the
 * order in which places are tried and the count the sweep ends with.
 */
#include "support/cut_sweep.h"

#include <gtest/gtest.h>

#include <vector>

namespace tervalis {
namespace {

// A run that can be cut at `places` places, swept: the places visited, in order.
std::vector<int> visited(int places, test::CutSweep& sweep) {
    std::vector<int> at;
    // The size bound turns a sweep that never answers 0 into a failed comparison instead of a
    // hang.
    while (sweep.next() != 0 && at.size() < 1000) {
        at.push_back(sweep.next());
        if (sweep.next() <= places) {
            sweep.cutShort();
        } else {
            sweep.ranToTheEnd();
        }
    }
    return at;
}

TEST(CutSweep, EveryPlaceOrEveryNthAndTheLastAndTheCountIsExact) {
    struct Case {
        int places;
        int stride;
        std::vector<int> at;
    };
    // With 8 places and stride 7, cuts succeed at 1 and 8 and 15 runs to the end; halving between
    // gives 11 and then 9, both past the end, so the count is 8.
    const std::vector<Case> cases = {
        {0, 1, {1}},
        {3, 1, {1, 2, 3, 4}},
        {0, 7, {1}},
        {1, 7, {1, 8, 4, 2}},
        {8, 7, {1, 8, 15, 11, 9}},
        {14, 7, {1, 8, 15, 11, 13, 14}},
        {20, 7, {1, 8, 15, 22, 18, 20, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.places) + " places, stride " + std::to_string(c.stride));
        test::CutSweep sweep(c.stride);
        EXPECT_EQ(visited(c.places, sweep), c.at);
        EXPECT_EQ(sweep.places(), c.places);
    }
}

}  // namespace
}  // namespace tervalis
