/*
 * Checks the captions shown for a running download. paceCaption turns bytes and an optional rate
 * into a short and a full text; DownloadPace gets the state, the release and a time through
 * observe, and caption then answers for one row. The times are made up, so the test never sleeps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "shell/download_pace.h"
#include "support/release_edit.h"

namespace tervalis {
namespace {

constexpr double kKiB = 1024.0;
constexpr double kMiB = 1024.0 * 1024.0;

TEST(DownloadPace, CaptionsShowPercentBytesAndSpeed) {
    struct Case {
        double received;
        double total;
        // No value leaves the speed out of the caption, while 0.0 is shown as 0B/s.
        std::optional<double> rate;
        std::string shortText;
        std::string fullText;
    };
    // In the first case 0.62 * 2.3 MiB is 1.426 MiB, shown as 1.4 in the unit of the total.
    const std::vector<Case> cases = {
        {0.62 * 2.3 * kMiB, 2.3 * kMiB, 812.4 * kKiB, "62% 812K/s", "62% 1.4/2.3 MiB 812 KiB/s"},
        {0.0, 2.3 * kMiB, std::nullopt, "0%", "0% 0.0/2.3 MiB"},
        {100.0, 300.0, 512.0, "33% 512B/s", "33% 100/300 B 512 B/s"},
        {60.0 * kMiB, 60.0 * kMiB, 1.44 * kMiB, "100% 1.4M/s", "100% 60.0/60.0 MiB 1.4 MiB/s"},
        // A stale size: the percentage stops at 100.
        {5.0 * kKiB, 4.0 * kKiB, 0.0, "100% 0B/s", "100% 5.0/4.0 KiB 0 B/s"},
    };
    for (const Case& c : cases) {
        const PaceCaption caption = paceCaption(c.received, c.total, c.rate);
        EXPECT_EQ(caption.shortText, c.shortText);
        EXPECT_EQ(caption.fullText, c.fullText);
    }
}

// The pace is what the row received since it was first seen, over the time
// since, by the clock the caller reads; only the row that downloads has one.
TEST(DownloadPace, MeasuredFromTheRowUnderWayByTheCallersClock) {
    AppState state;
    test::changeRelease(state,
                        [](Release& release) { release.rows[kArcdps].expectedSize = 4 << 20; });
    PluginEntry& arcdps = state.plugins[kArcdps];
    arcdps.selected = true;
    DownloadPace pace;
    const auto start = DownloadPace::Clock::time_point{} + std::chrono::hours(1);
    pace.observe(state, *state.release(), start);
    EXPECT_FALSE(pace.caption(kArcdps));

    arcdps.downloading = true;
    arcdps.progress = 0.25f;
    pace.observe(state, *state.release(), start);
    ASSERT_TRUE(pace.caption(kArcdps));
    EXPECT_EQ(pace.caption(kArcdps)->shortText, "25%") << "no time has passed";
    arcdps.progress = 0.75f;
    pace.observe(state, *state.release(), start + std::chrono::seconds(2));
    // The row was first seen with 0.25 of 4 MiB, so 3 - 1 = 2 MiB in 2 seconds give 1.0 MiB/s;
    // counting from zero would give 1.5.
    EXPECT_EQ(pace.caption(kArcdps)->fullText, "75% 3.0/4.0 MiB 1.0 MiB/s");
    EXPECT_FALSE(pace.caption(kSct));

    // The downloading flag stays true here: downloadDone alone must end the caption.
    arcdps.downloadDone = true;
    pace.observe(state, *state.release(), start + std::chrono::seconds(3));
    EXPECT_FALSE(pace.caption(kArcdps));
}

}  // namespace
}  // namespace tervalis
