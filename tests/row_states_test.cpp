#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "install/addon_switch.h"
#include "install/file_ops.h"
#include "install/plan_executor.h"
#include "shell/row_states.h"
#include "state/settings.h"
#include "support/game_fixture.h"
#include "support/release_edit.h"
#include "support/wait.h"

namespace tervalis {
namespace {

// Folders as players leave them, each row judged from the folder, the saved
// ticks and the record: a row ticked after the install is not there yet, one
// unticked since is still judged by its files.
TEST(RowStates, EachRowIsJudgedByItsFilesAndTheRecord) {
    using S = RowState;
    // Expected names only the rows a case is about; a row left out is not checked. Ticked comes
    // last because of its default: a case that leaves it out gets the three usual rows, and one
    // that gives a list replaces them, not adds to them.
    struct Case {
        std::string name;
        bool install;
        std::function<void(test::GameFixture&)> after;
        std::map<std::size_t, RowState> expected;
        std::vector<std::size_t> ticked = {kArcdps, kSct, kReshade};
    };
    const std::size_t kBuildPad = 4;  // an extension never ticked
    const std::vector<Case> cases = {
        {"fresh",
         false,
         [](test::GameFixture&) {},
         {{kArcdps, S::NotInstalled}, {kSct, S::NotInstalled}, {kReshade, S::NotInstalled}}},
        {"installed and current",
         true,
         [](test::GameFixture&) {},
         {{kArcdps, S::Current},
          {kSct, S::Current},
          {kReshade, S::Current},
          {kBuildPad, S::NotInstalled},
          {kD912pxy, S::NotInstalled}}},
        {"one package updated in the record",
         true,
         [](test::GameFixture& game) {
             // Only the record changes and the files stay as installed, so the row reads
             // UpdateWaiting. The next case does the reverse, other bytes under an unchanged
             // record, and reads Mismatch.
             test::changeRelease(game.state, [](Release& release) {
                 release.rows[kArcdps].expectedMd5 = std::string(32, 'a');
             });
         },
         {{kArcdps, S::UpdateWaiting}, {kSct, S::Current}}},
        {"a file replaced by another's bytes",
         true,
         [](test::GameFixture& game) {
             // The file is still there and is a whole add-on, only the wrong one, so being present
             // is not enough to read as Current.
             game.write("\\addons\\arcdps\\gw2addon_arcdps.dll",
                        game.read("\\addons\\arcdps\\d3d9_arcdps_sct.dll"));
         },
         {{kArcdps, S::Mismatch}, {kSct, S::Current}}},
        {"a ticked add-on deleted",
         true,
         [](test::GameFixture& game) {
             platform::removeFile(game.path("\\addons\\arcdps\\d3d9_arcdps_sct.dll"));
         },
         {{kArcdps, S::Current}, {kSct, S::NotInstalled}}},
        {"after the addons folder was deleted",
         true,
         [](test::GameFixture& game) { deleteTree(game.run(), game.path("\\addons")); },
         {{kArcdps, S::NotInstalled}, {kSct, S::NotInstalled}, {kReshade, S::NotInstalled}}},
        {"ticked since, not installed",
         true,
         [](test::GameFixture& game) { game.state.plugins[kBuildPad].selected = true; },
         {{kArcdps, S::Current}, {kBuildPad, S::NotInstalled}}},
        {"unticked since",
         true,
         [](test::GameFixture& game) { game.state.plugins[kSct].selected = false; },
         {{kArcdps, S::Current}, {kSct, S::Current}}},
        {"graphics alone",
         true,
         [](test::GameFixture&) {},
         {{kArcdps, S::NotInstalled},
          {kSct, S::NotInstalled},
          {kD912pxy, S::Current},
          {kReshade, S::Current},
          {kSweetFx, S::NotInstalled}},
         {kD912pxy, kReshade}},
        {"ReShade alone, d912pxy's place holding its file",
         true,
         [](test::GameFixture&) {},
         {{kD912pxy, S::NotInstalled}, {kReshade, S::Current}, {kSweetFx, S::NotInstalled}},
         {kReshade}},
        {"no record",
         true,
         [](test::GameFixture& game) { game.state.publish(Release{}); },
         {{kArcdps, S::Installed}, {kSct, S::Installed}}},
        {"switched off",
         true,
         [](test::GameFixture& game) { switchAddonsOff(game.run()); },
         {{kArcdps, S::SwitchedOff}, {kSct, S::SwitchedOff}, {kBuildPad, S::NotInstalled}}},
        {"switched off, an update waiting",
         true,
         [](test::GameFixture& game) {
             // The order matters: the add-ons are current when they are switched off, and the
             // record moves on only afterwards. Arcdps then shows both facts in one state, while
             // sct, whose row in the record is unchanged, stays plain SwitchedOff.
             switchAddonsOff(game.run());
             test::changeRelease(game.state, [](Release& release) {
                 release.rows[kArcdps].expectedMd5 = std::string(32, 'a');
             });
         },
         {{kArcdps, S::SwitchedOffUpdateWaiting}, {kSct, S::SwitchedOff}}},
        // The waiting entry file is judged as at its place: with other bytes
        // it is no update's to take.
        {"ReShade alone switched off, its waiting file changed, an update waiting",
         true,
         [](test::GameFixture& game) {
             switchAddonsOff(game.run());
             const auto waiting = switchedOffFiles(game.dir.path());
             // Only ReShade is ticked, so one file waits, and front() needs at least that one. A
             // failed ASSERT leaves this lambda only; the case still goes on to judge the rows.
             ASSERT_EQ(waiting.size(), 1u);
             game.write(switchedOffPath(waiting.front()), "another proxy");
             test::changeRelease(game.state, [](Release& release) {
                 release.rows[kReshade].expectedMd5 = std::string(32, 'a');
             });
         },
         {{kReshade, S::SwitchedOff}},
         {kReshade}},
        {"ReShade alone switched off, an update waiting",
         true,
         [](test::GameFixture& game) {
             switchAddonsOff(game.run());
             // The same change of record as in the case before, but with the waiting file
             // untouched: here the update is offered.
             test::changeRelease(game.state, [](Release& release) {
                 release.rows[kReshade].expectedMd5 = std::string(32, 'a');
             });
         },
         {{kReshade, S::SwitchedOffUpdateWaiting}},
         {kReshade}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so no file, tick or record of one case reaches the next.
        test::GameFixture game;
        game.addStandardPackages();
        game.nameCachedDigests();
        for (const std::size_t row : c.ticked) {
            game.state.plugins[row].selected = true;
        }
        SettingsStore store;
        saveSettings(game.state, store);
        if (c.install) {
            // An install with a failed item would make the states below meaningless, so this ends
            // the whole test, later cases included.
            ASSERT_EQ(installPlugins(game.run(), *game.state.release()).failedCount(), 0);
        }
        c.after(game);
        // Saved a second time because the change may have flipped a tick, as in "ticked since" and
        // "unticked since"; the save before the install holds the ticks the install went by.
        saveSettings(game.state, store);
        const RowStates states = judgeRows(rowJudgingOf(game.state));
        for (const auto& [row, state] : c.expected) {
            // Compared as numbers, since a scoped enum has no readable form of its own in a
            // failure message.
            EXPECT_EQ(static_cast<int>(states[row]), static_cast<int>(state)) << "row " << row;
        }
    }
}

// What each state reads as on its bar, and in which colour: amber only where
// the player has something to do.
TEST(RowStates, EachStateHasItsCaptionAndTone) {
    struct Case {
        RowState state;
        const char* text;
        RowTone tone;
    };
    const std::vector<Case> cases = {
        {RowState::NotInstalled, "未安装", RowTone::Absent},
        {RowState::Installed, "已安装", RowTone::Good},
        {RowState::Current, "已是最新", RowTone::Good},
        {RowState::UpdateWaiting, "可更新", RowTone::Waiting},
        {RowState::Mismatch, "文件不符", RowTone::Wrong},
        {RowState::SwitchedOff, "已停用", RowTone::Off},
        {RowState::SwitchedOffUpdateWaiting, "已停用·可更新", RowTone::Waiting},
    };
    for (const Case& c : cases) {
        const auto caption = rowCaption(c.state);
        // Must hold before the caption is read through the pointer below; a state without a
        // caption ends the test here.
        ASSERT_TRUE(caption) << c.text;
        EXPECT_STREQ(caption->text, c.text);
        EXPECT_EQ(static_cast<int>(caption->tone), static_cast<int>(c.tone)) << c.text;
    }
    EXPECT_FALSE(rowCaption(RowState::Unknown)) << "the bar's own percentage";
}

// The rows are judged at the first look and again only once a run or a
// put-back has ended, a new release is in, a fetch has ended or a look is
// asked for, never while a run works; the judging holds nothing of the state,
// which may go while it works.
TEST(RowStates, JudgedAgainWhenTheFolderOrTheReleaseChanged) {
    // Atomic, as are the two flags below, because the judging function runs on a job's thread
    // while the test reads and sets them.
    std::atomic<int> judged{0};
    std::promise<void> letGo;
    // A shared future can be waited on again and again: once its promise is set, later waits
    // return at once.
    std::shared_future<void> held = letGo.get_future().share();
    std::atomic<bool> holding{false};
    std::promise<void> letGoTheLook;
    std::shared_future<void> heldLook = letGoTheLook.get_future().share();
    std::atomic<bool> holdingTheLook{false};
    RowStatesWatch watch([&](const RowJudging& judging) {
        if (holding) {
            held.wait();
        }
        if (holdingTheLook) {
            heldLook.wait();
        }
        // Counted after the holds, so a judging that is held back does not show in the count until
        // it is let go.
        ++judged;
        RowStates states{};
        // The result tells which snapshot was judged: Installed without a record, Current with
        // one.
        states[kArcdps] = judging.record ? RowState::Current : RowState::Installed;
        return states;
    });
    // On the heap so that the test can destroy it while a judging is still at work.
    auto state = std::make_unique<AppState>();
    RunningJobs jobs;
    // Calls follow until the count is reached, the job is gone from jobs and its states are on
    // show; follow both starts a judging and takes in its result. The count must match exactly, so
    // one judging too many fails the wait as well.
    const auto judgedOnce = [&](int count) {
        return test::waitFor(
            [&] {
                watch.follow(*state, jobs);
                return judged == count && !jobs.rowStates && watch.states().has_value();
            },
            "the rows' states");
    };
    ASSERT_TRUE(judgedOnce(1));
    EXPECT_EQ(static_cast<int>((*watch.states())[kArcdps]), static_cast<int>(RowState::Installed));
    watch.follow(*state, jobs);
    EXPECT_FALSE(jobs.rowStates) << "nothing changed";

    state->busy = true;
    // The change is counted while the run is busy. It must not be lost: once busy is cleared, it
    // alone has to bring the second judging.
    ++state->folderChanges;
    watch.follow(*state, jobs);
    EXPECT_FALSE(watch.states()) << "a run works: its own bars show";
    EXPECT_FALSE(jobs.rowStates);
    state->busy = false;
    ASSERT_TRUE(judgedOnce(2));

    test::changeRelease(*state, [](Release& release) {
        release.rows[kArcdps] = {"arcdps.zip", std::string(32, 'a'), 1, "http://127.0.0.1/a", ""};
    });
    ASSERT_TRUE(judgedOnce(3));
    EXPECT_EQ(static_cast<int>((*watch.states())[kArcdps]), static_cast<int>(RowState::Current));

    // A fetch that ended, even one that failed, and a request look again; the
    // last states stay on show meanwhile, as no run changed the folder.
    const auto failedFetch = [](const StopToken&) {
        return FetchOutcome{FetchStatus::BadReply, std::nullopt};
    };
    const auto failed = [](const std::string&) {
        return FetchOutcome{FetchStatus::RequestFailed, std::nullopt};
    };
    jobs.fetch = startJob<FetchOutcome>("fetch", failedFetch, failed, failed);
    // The fetch has to have ended before the watch looks. It publishes no release, so its end is
    // the only reason for the fourth judging.
    jobs.fetch->wait();
    ASSERT_TRUE(judgedOnce(4));
    // The ended fetch stays in jobs, so the watch has to remember that it has already counted it.
    watch.follow(*state, jobs);
    EXPECT_FALSE(jobs.rowStates) << "the same fetch counts once";
    // Set before follow starts the job, so that the judging is certain to be unfinished when the
    // states are checked.
    holdingTheLook = true;
    watch.lookAgain();
    watch.follow(*state, jobs);
    ASSERT_TRUE(jobs.rowStates);
    EXPECT_TRUE(watch.states()) << "the last states, while judged again";
    letGoTheLook.set_value();
    ASSERT_TRUE(judgedOnce(5));
    holdingTheLook = false;

    holding = true;
    ++state->folderChanges;
    watch.follow(*state, jobs);
    ASSERT_TRUE(jobs.rowStates);
    // The state goes while the judging is held, so the rest of the judging can work only from what
    // it was handed at the start.
    state.reset();
    letGo.set_value();
    // Waits for the job itself, since follow can no longer be called without a state; the sixth
    // judging is the held one.
    jobs.rowStates->wait();
    EXPECT_EQ(judged, 6);
}

}  // namespace
}  // namespace tervalis
