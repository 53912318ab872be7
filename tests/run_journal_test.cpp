#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/recovery.h"
#include "state/run_journal.h"
#include "support/files.h"
#include "support/game_fixture.h"

namespace tervalis {
namespace {

std::unique_ptr<RunJournal> startJournal(AppState& state, const std::string& kind) {
    auto started = RunJournal::start(state, kind);
    EXPECT_TRUE(started);
    return started ? std::move(*started) : nullptr;
}

// A finished run that moved the player's file into its store: the last run's undo.
void finishARun(test::GameFixture& game) {
    game.write("\\addons\\mine.ini", "the player's");
    const auto journal = startJournal(game.state, "uninstall");
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->removeFile(game.path("\\addons\\mine.ini")));
    journal->close();
    ASSERT_EQ(journalKind(game.state), JournalKind::Closed);
}

struct Ending {
    std::string name;
    std::function<void(test::GameFixture& game, RunJournal& journal)> work;
    bool rollBack;
};

// However a run ends before its first change (done with nothing to do, put
// back, or after an attempt the system refused), the last run's journal and
// store stay byte for byte, and its undo still gives the player's file back.
TEST(RunJournal, ARunThatEndsBeforeItsFirstChangeLeavesTheLastUndo) {
    const auto nothing = [](test::GameFixture&, RunJournal&) {};
    // A rename into a folder that is not there: recorded, tried, refused.
    const auto refused = [](test::GameFixture& game, RunJournal& journal) {
        game.write("\\d3d11.dll", "loader");
        EXPECT_FALSE(
            journal.rename(game.path("\\d3d11.dll"), game.path("\\missing\\folder\\d3d11.dll")));
    };
    const std::vector<Ending> endings = {
        {"closed with nothing done", nothing, false},
        {"put back with nothing done", nothing, true},
        {"closed after a refused rename", refused, false},
        {"put back after a refused rename", refused, true},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        test::GameFixture game;
        finishARun(game);
        const auto cache = test::folderContents(game.path("\\Installcache"));
        {
            const auto journal = startJournal(game.state, "switch-off");
            ASSERT_TRUE(journal);
            ending.work(game, *journal);
            if (ending.rollBack) {
                EXPECT_TRUE(journal->rollBack());
            } else {
                journal->close();
            }
        }
        EXPECT_EQ(test::folderContents(game.path("\\Installcache")), cache);
        EXPECT_EQ(undoLastRun(game.state, {}).outcome, UndoOutcome::Done);
        EXPECT_EQ(game.read("\\addons\\mine.ini"), "the player's");
    }
}

// The first change takes the last run's undo away for good: the run's own
// journal and store stand in their places, and nothing is left aside.
TEST(RunJournal, TheLastUndoGoesWithTheFirstChange) {
    test::GameFixture game;
    finishARun(game);
    game.write("\\d3d11.dll", "loader");
    const auto journal = startJournal(game.state, "switch-off");
    ASSERT_TRUE(journal);
    EXPECT_EQ(journalKind(game.state), JournalKind::Closed) << "the last run's, still";
    ASSERT_TRUE(journal->makeFolder(game.path("\\Installcache\\switched-off")));
    EXPECT_EQ(journalKind(game.state), JournalKind::Open);
    ASSERT_TRUE(journal->rename(game.path("\\d3d11.dll"),
                                game.path("\\Installcache\\switched-off\\d3d11.dll")));
    journal->close();
    const auto cache = test::folderContents(game.path("\\Installcache"));
    for (const auto& [path, content] : cache) {
        EXPECT_TRUE(path.rfind("journal-next", 0) != 0 && path.rfind("last-undo", 0) != 0) << path;
    }
    EXPECT_EQ(cache.count(std::string("rb") + platform::kSeparator + "1"), 0U)
        << "the last run's stored file went with its undo";
    EXPECT_EQ(undoLastRun(game.state, {}).outcome, UndoOutcome::Done);
    EXPECT_EQ(game.read("\\d3d11.dll"), "loader");
    EXPECT_FALSE(game.exists("\\addons\\mine.ini"));
}

}  // namespace
}  // namespace tervalis
