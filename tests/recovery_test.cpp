#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <iterator>
#include <map>
#include <memory>

#include "platform/platform.h"
#include "shell/doctor_report.h"
#include "shell/doctor_tab.h"
#include "shell/doctor_text.h"
#include "shell/install_flow.h"
#include "shell/journal_set_aside.h"
#include "shell/recovery.h"
#include "shell/window_closing.h"
#include "state/cache_files.h"
#include "state/md5.h"
#include "state/run_journal.h"
#include "support/cut_sweep.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/package_repo.h"
#include "support/release_edit.h"
#include "support/system.h"
#include "support/wait.h"

namespace tervalis {
namespace {

// The game folder as a player's files show it, without the tool's own cache.
std::map<std::string, std::string> gameFiles(const test::GameFixture& game) {
    auto files = test::folderContents(game.dir.path());
    for (auto it = files.begin(); it != files.end();) {
        it = it->first.rfind("Installcache", 0) == 0 ? files.erase(it) : std::next(it);
    }
    return files;
}

InstallFlowResult installNow(test::GameFixture& game, SettingsStore& store) {
    game.nameCachedDigests();
    const auto job = startInstall(game.state, store, false);
    EXPECT_TRUE(job);
    test::waitFor([&] { return job && job->finished(); }, "the install");
    return job ? job->wait() : InstallFlowResult{};
}

// The undo the window offers: shown once a finished run left its store and
// nothing runs; it asks, and on Yes puts the folder back.
TEST(Recovery, UndoButtonAsksThenPutsTheFolderBack) {
    test::GameFixture game;
    game.addStandardPackages();
    game.select({kArcdps});
    game.write("\\addons\\arcdps\\arcdps.ini", "player's settings");
    SettingsStore store;
    EXPECT_FALSE(showsUndoButton(game.state, false));
    ASSERT_TRUE(installNow(game, store).succeeded());
    EXPECT_TRUE(showsUndoButton(game.state, false));
    EXPECT_FALSE(showsUndoButton(game.state, true));
    EXPECT_EQ(game.read("\\addonLoader.dll"), "addon-loader");

    for (const bool yes : {false, true}) {
        game.dialogs.answerNext(yes);
        std::optional<Job<bool>> undo;
        askToUndoLastRun(game.state, [&undo](Job<bool> started) { undo = started; });
        EXPECT_EQ(game.lastDialog().caption, "是否撤销?");
        EXPECT_EQ(undo.has_value(), yes);
        if (undo) {
            test::waitFor([&] { return undo->finished(); }, "the undo");
            EXPECT_TRUE(undo->wait());
        }
    }
    EXPECT_EQ(game.lastDialog().caption, "撤销完成!");
    EXPECT_FALSE(game.exists("\\addonLoader.dll"));
    EXPECT_FALSE(game.exists("\\addons\\arcdps\\gw2addon_arcdps.dll"));
    EXPECT_EQ(game.read("\\addons\\arcdps\\arcdps.ini"), "player's settings");
    EXPECT_FALSE(showsUndoButton(game.state, false));
    EXPECT_NE(game.log().find("开始撤销上次的操作\r\n撤销完成:"), std::string::npos);
}

// The folder held by another run: the undo's refusal is one box, not one
// for its look and one for the undo itself.
TEST(Recovery, AnUndoTheFolderRefusesSaysSoOnce) {
    test::GameFixture game;
    game.addStandardPackages();
    game.select({kArcdps});
    SettingsStore store;
    ASSERT_TRUE(installNow(game, store).succeeded());
    AppState other;
    other.gameDir = game.dir.path();
    auto held = GameFolderLock::take(other);
    ASSERT_TRUE(held);
    const std::size_t before = game.dialogs.dialogs().size();
    game.dialogs.answerNext(true);
    std::optional<Job<bool>> undo;
    askToUndoLastRun(game.state, [&undo](Job<bool> started) { undo = started; });
    ASSERT_TRUE(undo);
    ASSERT_TRUE(test::waitFor([&] { return undo->finished(); }, "the undo"));
    EXPECT_FALSE(undo->wait());
    const auto dialogs = game.dialogs.dialogs();
    ASSERT_EQ(dialogs.size(), before + 2) << "the question, then one refusal";
    EXPECT_EQ(dialogs[before].caption, kUndoCaption);
    EXPECT_TRUE(game.exists("\\addonLoader.dll")) << "nothing undone";
}

// A file changed since the run brings up a second question: No leaves the
// folder as it is, Yes keeps the newer file beside its path and undoes the run.
// An add-on folder that is a link staying inside the game folder is followed.
TEST(Recovery, UndoAsksAgainOverChangedFilesAndFollowsInsideLinks) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        test::GameFixture game;
        game.addStandardPackages();
        game.select({kArcdps});
        // Where the system has no folder links (Wine), a plain folder.
        game.write("\\elsewhere\\arcdps\\arcdps.ini", "player's settings");
        if (!test::makeFolderLink(game.path("\\elsewhere"), game.path("\\addons"))) {
            game.write("\\addons\\arcdps\\arcdps.ini", "player's settings");
        }
        SettingsStore store;
        ASSERT_TRUE(installNow(game, store).succeeded());
        game.write("\\addonLoader.dll", "a loader the player put there");
        const auto changed = gameFiles(game);

        game.dialogs.answerNext(true);
        game.dialogs.answerNext(yes);
        std::optional<Job<bool>> undo;
        askToUndoLastRun(game.state, [&undo](Job<bool> started) { undo = started; });
        ASSERT_TRUE(undo);
        test::waitFor([&] { return undo->finished(); }, "the undo");
        EXPECT_EQ(undo->wait(), yes);
        const auto dialogs = game.dialogs.dialogs();
        const auto again =
            std::find_if(dialogs.begin(), dialogs.end(), [](const test::Dialog& dialog) {
                return dialog.caption == "文件已改动,是否仍然撤销?";
            });
        ASSERT_NE(again, dialogs.end());
        EXPECT_NE(again->text.find("addonLoader.dll"), std::string::npos);
        EXPECT_NE(again->text.find("\r\n如果仍然撤销,这些文件会改名保留在原处(文件名后加 "
                                   ".tervalis-kept-日期)\r\n"),
                  std::string::npos)
            << again->text;
        if (!yes) {
            EXPECT_EQ(gameFiles(game), changed);
            EXPECT_TRUE(canUndoLastRun(game.state));
            continue;
        }
        EXPECT_EQ(game.lastDialog().caption, "撤销完成!");
        EXPECT_FALSE(game.exists("\\addonLoader.dll"));
        EXPECT_FALSE(game.exists("\\addons\\arcdps\\gw2addon_arcdps.dll"));
        EXPECT_EQ(game.read("\\addons\\arcdps\\arcdps.ini"), "player's settings");
        EXPECT_NE(game.log().find("改动过的文件已保留为addonLoader.dll.tervalis-kept-"),
                  std::string::npos)
            << game.log();
    }
}

// An undo ended at any record, before or after its mark, as a kill or a power
// cut would end it, is finished by the next start: the folder is then as it
// was before the run, never between. The undo is the real command line's.
TEST(Recovery, EveryCutUndoIsFinishedByTheNextStart) {
    const auto installed = [](test::GameFixture& game) {
        game.addStandardPackages();
        game.select({kArcdps, 6});
        game.write("\\addons\\arcdps\\arcdps.ini", "player's settings");
        game.write("\\addonLoader.dll", "an earlier loader");
        game.write("\\d3d11.dll", "an earlier proxy");
        const auto before = gameFiles(game);
        SettingsStore store;
        EXPECT_TRUE(installNow(game, store).succeeded());
        return before;
    };
    test::CutSweep cuts;
    while (const int at = cuts.next()) {
        SCOPED_TRACE("cut at rollback-step:" + std::to_string(at));
        test::GameFixture game;
        const auto before = installed(game);
        const auto code =
            test::runProgram(TERVALIS_CRASHABLE_CLI_PATH, {"rollback", "--game", game.dir.path()},
                             "TERVALIS_TEST_CRASH_AT", "rollback-step:" + std::to_string(at));
        ASSERT_TRUE(code.has_value());
        if (*code != 99) {
            EXPECT_EQ(*code, 0);
            EXPECT_EQ(gameFiles(game), before);
            cuts.ranToTheEnd();
            continue;
        }
        cuts.cutShort();
        EXPECT_EQ(recoverInterruptedRun(game.state), Recovery::Recovered);
        EXPECT_EQ(gameFiles(game), before);
        EXPECT_EQ(journalKind(game.state), JournalKind::None);
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_GT(cuts.places(), 10);
}

// A journal is outside input: whatever wrote it, a recovery either puts the
// folder back or refuses with a box, touches nothing outside, and keeps the
// journal until the player deals with it.
TEST(Recovery, CraftedJournalsAreRefusedOrRecoveredWithoutHarm) {
    test::TempDir outside;
    const std::string victim = outside / "\\victim.txt";
    const std::string kDamaged = "是否移开损坏的记录?";
    const std::string kRefused = "无法恢复游戏目录!";
    struct Case {
        std::string name;
        std::string journal;
        std::string box;  // empty: recovered
    };
    const std::string longName(20000, 'a');
    const std::vector<Case> cases = {
        {"parent step", "B\tinstall\nC\t..\\victim.txt\n", kDamaged},
        {"absolute path", "B\tinstall\nC\t" + victim + "\n", kDamaged},
        {"moved back over a path outside", "B\tinstall\nM\t..\\..\\victim.txt\t1\n", kDamaged},
        {"renamed out", "B\tinstall\nN\tinside.txt\t..\\victim.txt\n", kDamaged},
        {"store id", "B\tinstall\nM\tinside.txt\t..\\..\\x\n", kDamaged},
        {"malformed escape", "B\tinstall\nC\tinside%zz.txt\n", kDamaged},
        {"cut escape", "B\tinstall\nC\tinside.txt%4\n", kDamaged},
        {"zero byte", "B\tinstall\nC\tinside.txt%00\\made.txt\n", kDamaged},
        {"the settings file", "B\tinstall\nC\tInstallcache\\install.ini\n", kDamaged},
        {"record too long", "B\tinstall\nC\t" + longName + "\n", kDamaged},
        {"unknown record", "B\tinstall\nX\tinside.txt\n", kDamaged},
        {"record after the end", "B\tinstall\nE\nC\tinside.txt\n", kDamaged},
        {"a put-back mark past a record never put back",
         "B\tinstall\nC\tinside.txt\nC\tmade.txt\nP\nU\t0\n", kDamaged},
        {"through a link", "B\tinstall\nC\tlinked\\victim.txt\n", kRefused},
        {"the settings file through a link inside", "B\tinstall\nC\tcache\\install.ini\n",
         kRefused},
        {"a link put back, then a record beneath it",
         "B\tinstall\nC\tstored\\victim.txt\nM\tstored\t1\n", kRefused},
        {"the store a link out", "B\tinstall\nM\tinside.txt\t1\n", kRefused},
        {"torn last line", "B\tinstall\nC\tmade.txt\nC\tinside.t", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        test::writeFile(victim, "keep");
        test::writeFile(outside / "\\1", "from outside");
        game.write("\\inside.txt", "inside");
        game.write("\\Installcache\\install.ini", "settings");
        if ((c.name == "the settings file through a link inside" &&
             !test::makeFolderLink(game.path("\\Installcache"), game.path("\\cache"))) ||
            (c.name == "through a link" &&
             !test::makeFolderLink(outside.path(), game.path("\\linked"))) ||
            (c.name == "a link put back, then a record beneath it" &&
             !test::makeFolderLink(outside.path(), game.path("\\Installcache\\rb\\1"))) ||
            (c.name == "the store a link out" &&
             !test::makeFolderLink(outside.path(), game.path("\\Installcache\\rb")))) {
            continue;
        }
        if (c.name == "torn last line") {
            game.write("\\made.txt", "made by the run");
        }
        std::string journal = c.journal;
        for (char& ch : journal) {
            if (ch == '\\' && c.name != "absolute path") {
                ch = platform::kSeparator;
            }
        }
        game.write("\\Installcache\\journal.txt", journal);
        game.dialogs.answerNext(false);
        EXPECT_EQ(recoverInterruptedRun(game.state,
                                        [](Job<bool>) { ADD_FAILURE() << "nothing set aside"; }),
                  c.box.empty() ? Recovery::Recovered : Recovery::Refused);
        EXPECT_EQ(test::readFile(victim), "keep");
        EXPECT_EQ(test::readFile(outside / "\\1"), "from outside");
        EXPECT_EQ(game.read("\\inside.txt"), "inside");
        EXPECT_EQ(game.read("\\Installcache\\install.ini"), "settings");
        if (c.box.empty()) {
            EXPECT_FALSE(game.exists("\\made.txt"));
            EXPECT_EQ(journalKind(game.state), JournalKind::None);
        } else {
            EXPECT_EQ(game.lastDialog().caption, c.box);
            EXPECT_EQ(game.read("\\Installcache\\journal.txt"), journal);
        }
    }
}

// A damaged journal is set aside whole, with its store, in the folder its
// question names, when the player says Yes at start: runs can go on, and
// nothing is deleted. What the cut run left stays, and the box after lists
// what the check finds in the folder as it is.
TEST(Recovery, DamagedJournalIsSetAsideOnYesAndTheFolderChecked) {
    test::GameFixture game;
    game.addStandardPackages();
    game.nameCachedDigests();
    const std::string journal =
        "B\tinstall\nC\taddons\\peizi\nC\taddons\\peizi\\settings.ini\nC\taddons\\arcdps\\d3d9."
        "dll\nC\tbroken%zz\n";
    game.write("\\Installcache\\journal.txt", journal);
    game.write("\\Installcache\\rb\\1", "the player's file");
    game.write("\\Installcache\\damaged-1\\journal.txt", "an earlier one");
    game.write("\\addons\\peizi\\settings.ini", "half done");
    game.write("\\addons\\arcdps\\d3d9.dll", "half done");
    game.dialogs.answerNext(true);
    std::optional<Job<bool>> check;
    EXPECT_EQ(recoverInterruptedRun(game.state, [&check](Job<bool> started) { check = started; }),
              Recovery::Refused);
    const auto asked = game.dialogs.dialogs();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().caption, kSetAsideCaption);
    EXPECT_NE(asked.back().text.find("移到Installcache\\damaged-2?"), std::string::npos)
        << asked.back().text;
    EXPECT_EQ(game.read("\\Installcache\\damaged-2\\rb\\1"), "the player's file");
    EXPECT_EQ(game.read("\\Installcache\\damaged-2\\journal.txt"), journal);
    EXPECT_EQ(game.read("\\Installcache\\damaged-1\\journal.txt"), "an earlier one");
    EXPECT_EQ(journalKind(game.state), JournalKind::None);
    EXPECT_NE(game.log().find("损坏的记录已移到Installcache"), std::string::npos);

    ASSERT_TRUE(check);
    ASSERT_TRUE(check->waitFor(test::kWaitLimit));
    const test::Dialog& box = game.lastDialog();
    EXPECT_EQ(box.caption, kSetAsideDoneCaption);
    DoctorOptions options;
    options.judgeRuntime = false;
    options.record = recordOfState(game.state, PackageRecord::Origin::ThisSession);
    const DoctorReport report = buildDoctorReport(game.dir.path(), options);
    ASSERT_FALSE(report.problems.empty());
    EXPECT_NE(box.text.find("Installcache\\damaged-2"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("检查发现" + std::to_string(report.problems.size()) + "个问题"),
              std::string::npos)
        << box.text;
    EXPECT_NE(box.text.find(problemLine(report.problems.front(), DoctorLanguage::Chinese)),
              std::string::npos)
        << box.text;
    EXPECT_NE(box.text.find("addons\\arcdps\\d3d9.dll"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("“检查”页"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("安装/更新插件"), std::string::npos) << box.text;
    EXPECT_EQ(game.read("\\addons\\arcdps\\d3d9.dll"), "half done") << "the check changes nothing";
}

// A closed journal damaged before its end is no undo to drop: the next install
// refuses and the store it names stays, until the player sets it aside.
TEST(Recovery, ClosedButDamagedJournalStopsTheNextRun) {
    test::GameFixture game;
    game.addStandardPackages();
    game.select({kArcdps});
    const std::string journal = "B\tinstall\nM\td3d11.dll\t1\nC\tbroken%zz\nE\n";
    game.write("\\Installcache\\journal.txt", journal);
    game.write("\\Installcache\\rb\\1", "the player's d3d11.dll");
    SettingsStore store;
    EXPECT_FALSE(installNow(game, store).succeeded());
    EXPECT_EQ(game.read("\\Installcache\\rb\\1"), "the player's d3d11.dll");
    EXPECT_EQ(game.read("\\Installcache\\journal.txt"), journal);
    EXPECT_FALSE(game.exists("\\addonLoader.dll"));
    EXPECT_NE(game.log().find("Installcache\\journal.txt已损坏"), std::string::npos) << game.log();

    // The window's start offers to set it aside, as for an open one.
    game.dialogs.answerNext(true);
    std::optional<Job<bool>> check;
    EXPECT_EQ(recoverInterruptedRun(game.state, [&check](Job<bool> started) { check = started; }),
              Recovery::Refused);
    EXPECT_EQ(game.dialogs.dialogs().back().caption, kSetAsideCaption);
    EXPECT_EQ(game.read("\\Installcache\\damaged-1\\journal.txt"), journal);
    EXPECT_EQ(game.read("\\Installcache\\damaged-1\\rb\\1"), "the player's d3d11.dll");
    ASSERT_TRUE(check);
    ASSERT_TRUE(check->waitFor(test::kWaitLimit));
    EXPECT_EQ(journalKind(game.state), JournalKind::None);
}

// Closing the window while an install works asks first; on Yes it stops at
// its next step and the folder is put back as it was.
TEST(Recovery, ClosingDuringAnInstallAsksThenStopsAndPutsBack) {
    test::GameFixture game;
    game.addStandardPackages();
    game.select({kArcdps, 6});
    game.write("\\addons\\arcdps\\arcdps.ini", "player's settings");
    game.write("\\addonLoader.dll", "an earlier loader");
    const auto before = gameFiles(game);
    DialogQueue dialogs;
    platform::setDialogHandler(dialogs.handler());
    // The install holds at its start until the player has answered.
    std::atomic<bool> reached{false};
    std::atomic<bool> released{false};
    InstallFlowOptions options;
    options.faults.atStep = [&](const std::string& step) {
        if (step == "install") {
            reached = true;
            test::waitFor([&] { return released.load(); }, "the player's answer");
        }
    };
    SettingsStore store;
    RunningJobs jobs;
    game.nameCachedDigests();
    jobs.install = startInstall(game.state, store, false, options);
    ASSERT_TRUE(jobs.install);
    test::waitFor([&] { return reached.load(); }, "the install to start");

    WindowClosing closing;
    EXPECT_FALSE(closing.closePressed(jobs));
    ASSERT_TRUE(dialogs.front() && dialogs.front()->question);
    EXPECT_EQ(dialogs.front()->caption, kCloseCaption);
    dialogs.answerFront(false);
    EXPECT_FALSE(closing.stopped(jobs, dialogs));
    EXPECT_FALSE(closing.closePressed(jobs));
    dialogs.answerFront(true);
    released = true;
    test::waitFor([&] { return closing.stopped(jobs, dialogs); }, "the install to stop");
    EXPECT_TRUE(jobs.install->wait().stopped);
    EXPECT_EQ(gameFiles(game), before);
    EXPECT_EQ(journalKind(game.state), JournalKind::None);
    EXPECT_TRUE(closing.closePressed(jobs));
}

// The window's end: the install waits in the d912pxy question and the check
// is still looking at the folder. The question is answered as a close answers
// it, the install stops and puts the folder back, and the end waits for the
// check too; past the limit it says a job still works. Once it says all have
// ended, the state they used is destroyed under no one.
TEST(Recovery, EndOfTheWindowStopsAndJoinsEveryJob) {
    auto game = std::make_unique<test::GameFixture>();
    game->addStandardPackages();
    game->select({kArcdps, kD912pxy});
    game->write("\\addons\\d912pxy\\dll\\release\\d3d9.dll", "same build");
    test::changeRelease(game->state, [&](Release& release) {
        release.d912pxyMd5 = *md5OfFile(game->path("\\addons\\d912pxy\\dll\\release\\d3d9.dll"));
    });
    const auto before = gameFiles(*game);
    DialogQueue dialogs;
    platform::setDialogHandler(dialogs.handler());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    DoctorTab doctor([&] {
        released.wait();
        return doctorReportFor(game->state);
    });
    doctor.shown(game->state.folderChanges);
    SettingsStore store;
    RunningJobs jobs;
    game->nameCachedDigests();
    jobs.install = startInstall(game->state, store, false);
    ASSERT_TRUE(jobs.install);
    test::waitFor([&] { return dialogs.front().has_value(); }, "the d912pxy question");
    EXPECT_EQ(dialogs.front()->caption, "是否重装D912PXY插件?");

    EXPECT_FALSE(endJobs(jobs, doctor, dialogs, std::chrono::milliseconds(0)));
    EXPECT_TRUE(doctor.working()) << "the check is held";
    release.set_value();
    EXPECT_TRUE(endJobs(jobs, doctor, dialogs, std::chrono::minutes(1)));
    EXPECT_TRUE(jobs.install->finished());
    EXPECT_TRUE(jobs.install->wait().stopped);
    EXPECT_EQ(gameFiles(*game), before);
    EXPECT_EQ(journalKind(game->state), JournalKind::None);
    EXPECT_FALSE(doctor.working());
    EXPECT_NE(doctor.view().text, "");
    game.reset();
}

}  // namespace
}  // namespace tervalis
