#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/addon_switch.h"
#include "shell/game_change.h"
#include "state/cache_files.h"
#include "state/game_record.h"
#include "support/game_fixture.h"
#include "support/pe_builder.h"
#include "support/wait.h"

namespace tervalis {
namespace {

// A day into 2026, as the game's updater leaves its file.
constexpr std::int64_t kInstalledAt = 1767225600;

// The game as the last install found it: a real executable with its version.
void installedGame(test::GameFixture& game) {
    game.write("\\Gw2-64.exe", test::peWithProductVersion("1.0.100.0"));
    ASSERT_TRUE(platform::setFileTimes(game.path("\\Gw2-64.exe"),
                                       {kInstalledAt, kInstalledAt, kInstalledAt}));
    ASSERT_TRUE(recordGameVersion(game.state));
}

// Follows the screen's watch as the frame loop does, until its look is done.
void lookAtTheGame(GameChangeWatch& watch, AppState& state, RunningJobs& jobs) {
    test::waitFor(
        [&] {
            watch.follow(state, jobs);
            return !jobs.gameChange;
        },
        "the look at the game");
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// Each of the three things that tell a new build shows the notice and logs one
// line that names the versions; a look after a run ends logs nothing more; a
// new record, as the next install or switch writes, ends the notice.
TEST(GameChange, AChangedGameShowsTheNoticeAndLogsOnceUntilRecordedAgain) {
    struct Case {
        const char* name;
        std::function<void(test::GameFixture&)> change;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"size",
         [](test::GameFixture& game) {
             game.write("\\Gw2-64.exe", test::peWithProductVersion("1.0.100.0") + "patch");
             platform::setFileTimes(game.path("\\Gw2-64.exe"),
                                    {kInstalledAt, kInstalledAt, kInstalledAt});
         },
         "游戏已更新:Gw2-64.exe已改变,版本1.0.100.0"},
        {"time",
         [](test::GameFixture& game) {
             const std::int64_t later = kInstalledAt + 7 * 24 * 3600;
             platform::setFileTimes(game.path("\\Gw2-64.exe"), {later, later, later});
         },
         "游戏已更新:Gw2-64.exe已改变,版本1.0.100.0"},
        {"version, same size and time",
         [](test::GameFixture& game) {
             game.write("\\Gw2-64.exe", test::peWithProductVersion("1.0.200.0"));
             platform::setFileTimes(game.path("\\Gw2-64.exe"),
                                    {kInstalledAt, kInstalledAt, kInstalledAt});
         },
         "游戏已更新:版本1.0.100.0变为1.0.200.0"},
        {"version gone",
         [](test::GameFixture& game) { game.write("\\Gw2-64.exe", "no resource any more"); },
         "游戏已更新:版本1.0.100.0变为未知"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        installedGame(game);
        c.change(game);
        GameChangeWatch watch;
        RunningJobs jobs;
        lookAtTheGame(watch, game.state, jobs);
        EXPECT_TRUE(watch.noticeShown());
        EXPECT_EQ(count(game.log(), "游戏已更新"), 1u) << game.log();
        EXPECT_EQ(count(game.log(), std::string(c.line) + "\r\n"), 1u) << game.log();

        // An uninstall, say: the game is still not what the add-ons were fitted to.
        ++game.state.folderChanges;
        lookAtTheGame(watch, game.state, jobs);
        EXPECT_TRUE(watch.noticeShown());
        EXPECT_EQ(count(game.log(), "游戏已更新"), 1u);

        ASSERT_TRUE(recordGameVersion(game.state));
        ++game.state.folderChanges;
        lookAtTheGame(watch, game.state, jobs);
        EXPECT_FALSE(watch.noticeShown());
        EXPECT_EQ(count(game.log(), "游戏已更新"), 1u);
    }
}

// Off or on, a switch that ran to its end records the game: the add-ons were
// seen to for this build, and the notice ends.
TEST(GameChange, ASwitchRecordsTheGame) {
    test::GameFixture game;
    installedGame(game);
    game.write("\\bin64\\d3d9.dll", "the loader");
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        game.write("\\Gw2-64.exe", test::peWithProductVersion(on ? "1.0.300.0" : "1.0.200.0"));
        ASSERT_TRUE(gameChangeSinceRecord(game.state.gameDir));
        const auto job = startAddonSwitch(game.state, on);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->wait(), SwitchOutcomeKind::Done);
        EXPECT_FALSE(gameChangeSinceRecord(game.state.gameDir));
    }
}

// The game as the last install found it, never installed, or a record that
// is not whole: nothing shown or logged.
TEST(GameChange, NothingShowsForTheRecordedGameOrWithoutAWholeRecord) {
    const std::string record = std::string("\\Installcache\\") + kGameRecordFileName;
    // And the game updated since: without a whole record it cannot be told.
    const auto recordText = [record](const char* text) {
        return [record, text](test::GameFixture& game) {
            game.write(record, text);
            game.write("\\Gw2-64.exe", test::peWithProductVersion("1.0.200.0"));
        };
    };
    const std::vector<std::pair<const char*, std::function<void(test::GameFixture&)>>> cases = {
        {"as recorded", [](test::GameFixture&) {}},
        {"no record",
         [record](test::GameFixture& game) {
             platform::removeFile(game.path(record));
             game.write("\\Gw2-64.exe", test::peWithProductVersion("1.0.200.0"));
         }},
        {"cut short", recordText("size=4\r\nmodified=1767225600\r\n")},
        {"not a number", recordText("size=big\r\nmodified=1767225600\r\nversion=1.0\r\n")},
    };
    for (const auto& [name, record] : cases) {
        SCOPED_TRACE(name);
        test::GameFixture game;
        installedGame(game);
        record(game);
        GameChangeWatch watch;
        RunningJobs jobs;
        lookAtTheGame(watch, game.state, jobs);
        EXPECT_FALSE(watch.noticeShown());
        EXPECT_EQ(game.log().find("游戏已更新"), std::string::npos);
    }
}

}  // namespace
}  // namespace tervalis
