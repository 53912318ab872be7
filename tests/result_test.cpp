/*
 * Checks Result with a move-only value, with void and in the failed state: what it gives as a
 * condition, what it hands out, and that asking for the half it does not hold throws.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "state/result.h"

namespace tervalis {
namespace {

enum class Why { Missing, Refused };

// Both returns convert to Result by themselves: an Error gives the failed form, a bare pointer the
// good one.
Result<std::unique_ptr<int>, Why> made(bool works) {
    if (!works) {
        return Error<Why>{Why::Refused, "C:\\Guild Wars 2\\Installcache"};
    }
    return std::make_unique<int>(7);
}

// A value that can only move (a lock, an open file) comes out whole.
TEST(Result, CarriesAMoveOnlyValueOrAnError) {
    auto good = made(true);
    ASSERT_TRUE(good);
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(**good, 7);
    // Moving the value out does not make good a failure: error() must still throw below.
    const std::unique_ptr<int> taken = std::move(good).value();
    EXPECT_EQ(*taken, 7);
    EXPECT_THROW(static_cast<void>(good.error()), std::exception);

    const auto bad = made(false);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, Why::Refused);
    EXPECT_EQ(bad.error().text, "C:\\Guild Wars 2\\Installcache");
    EXPECT_THROW(static_cast<void>(bad.value()), std::exception);
}

TEST(Result, StepWithoutAValueWorksOrSaysWhy) {
    // Built without arguments, a Result<void> is a success.
    const Result<void, Why> done;
    EXPECT_TRUE(done);
    EXPECT_THROW(static_cast<void>(done.error()), std::exception);

    const Result<void, Why> failed = Error<Why>{Why::Missing, "bin64"};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, Why::Missing);
    EXPECT_EQ(failed.error().text, "bin64");
}

}  // namespace
}  // namespace tervalis
