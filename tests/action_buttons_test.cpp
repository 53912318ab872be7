/*
 * Presses the window's action and recovery buttons on a fixture game folder and checks what each
 * press leaves behind in files, log, dialogs and RunningJobs. Deleting addons and opening the
 * record page are done when the press returns, so their results are checked at once. An install,
 * or a record reading with a publisher key, leaves a job in RunningJobs that must be waited for
 * before its results are read. The install cases also start a package repo and fetch its release
 * record into the state before the press.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "remote/release_client.h"
#include "remote/remote_source.h"
#include "shell/action_buttons.h"
#include "shell/install_flow.h"
#include "state/game_folder_lock.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/package_repo.h"
#include "support/system.h"
#include "support/wait.h"

namespace tervalis {
namespace {

// The labels of each line, in drawing order.
std::vector<std::vector<std::string>> lines(std::int32_t dxMode) {
    // A slot without sameLine opens a new row and the others join the last one. The first slot
    // must therefore open a row, since back() on an empty result is undefined.
    std::vector<std::vector<std::string>> result;
    for (const ActionButtonSlot& slot : actionButtons(dxMode)) {
        if (!slot.sameLine) {
            result.emplace_back();
        }
        result.back().push_back(slot.label);
    }
    return result;
}

// Mode 0 gives one row of three labels. Mode 1 puts the troubleshooting install second, keeps
// three labels on the first row and leaves uninstall alone on the next.
TEST(ActionButtons, Dx11AddsTheTroubleshootingInstallAndMovesUninstallDown) {
    using Lines = std::vector<std::vector<std::string>>;
    EXPECT_EQ(lines(0), (Lines{{"安装/更新插件", "删除addons目录", "卸载插件"}}));
    EXPECT_EQ(lines(1),
              (Lines{{"安装/更新插件", "疑难安装/更新", "删除addons目录"}, {"卸载插件"}}));
}

// Switched off, the install button asks first, as the install switches the
// add-ons on too: No starts nothing, Yes the install.
TEST(ActionButtons, SwitchedOffTheInstallAsksFirst) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    test::GameFixture game;
    fetchReleaseRecord(game.state, repo.source());
    game.select({kArcdps, kWrapper, 15});
    // This file under switched-off makes the folder count as switched off. After the install it
    // must be gone from here and stand in bin64.
    game.write("\\Installcache\\switched-off\\bin64\\d3d9.dll", "loader-d3d9");
    SettingsStore store;
    RunningJobs jobs;
    // No comes first because both rounds share the game, the store and the jobs: it must leave
    // jobs.install empty, so that the job found in the second round can only come from Yes.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // The answer is set before the press because the question is asked, and answered, inside
        // it.
        game.dialogs.answerNext(yes);
        // The count before the press is the index of the question it opens. lastDialog() would not
        // do in the Yes round, where the running install may already have shown a box of its own.
        const std::size_t before = game.dialogs.dialogs().size();
        pressActionButton(ActionButton::Install, game.state, store, jobs);
        const test::Dialog question = game.dialogs.dialogs().at(before);
        EXPECT_TRUE(question.question);
        EXPECT_EQ(question.caption, kInstallWhileOffCaption);
        EXPECT_NE(question.text.find(kUpdateAndSwitchOn), std::string::npos);
        EXPECT_EQ(jobs.install.has_value(), yes);
    }
    ASSERT_TRUE(test::waitFor([&] { return jobs.install->finished(); }, "the install job to end"));
    EXPECT_TRUE(jobs.install->wait().succeeded());
    EXPECT_FALSE(game.exists("\\Installcache\\switched-off\\bin64\\d3d9.dll"));
    EXPECT_EQ(game.read("\\bin64\\d3d9.dll"), "loader-d3d9");
}

// "疑难安装/更新" runs the troubleshooting install: arcdps as the game's
// d3d11.dll, its extensions in bin64, and no add-on loader.
TEST(ActionButtons, TroubleshootRunsTheTroubleshootingInstall) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    test::GameFixture game;
    fetchReleaseRecord(game.state, repo.source());
    // Mode 1 is the one whose buttons include the troubleshooting install.
    game.state.dxMode = 1;
    game.select({kArcdps, 6, kWrapper, 15});
    // Left over from a normal install; the troubleshooting install has to remove it, as checked
    // below.
    game.write("\\addonLoader.dll", "earlier normal install");
    SettingsStore store;
    RunningJobs jobs;
    pressActionButton(ActionButton::Troubleshoot, game.state, store, jobs);
    EXPECT_TRUE(game.state.troubleshootInstall);
    ASSERT_TRUE(jobs.install);
    ASSERT_TRUE(test::waitFor([&] { return jobs.install->finished(); }, "the install job to end"));
    EXPECT_TRUE(jobs.install->wait().succeeded());
    EXPECT_EQ(game.read("\\d3d11.dll"), "arcdps");
    EXPECT_EQ(game.read("\\bin64\\d3d9_arcdps_SY_CN_Tool.dll"), "ext-6");
    EXPECT_FALSE(game.exists("\\addonLoader.dll"));
    // Both arcdps and the wrapper were selected, yet neither may get its usual place under addons
    // in this kind of install.
    EXPECT_FALSE(game.exists("\\addons\\arcdps\\gw2addon_arcdps.dll"));
    EXPECT_FALSE(game.exists("\\addons\\d3d9_wrapper"));
    EXPECT_EQ(game.lastDialog().caption, "安装完成!");
}

// The second press finds no folder. It adds the same single log line as the first, with no failure
// line and no box.
TEST(ActionButtons, DeleteAddonsRemovesTheFolderAtOnceAndToleratesItsAbsence) {
    test::GameFixture game;
    game.write("\\addons\\arcdps\\arcdps.ini", "settings");
    game.write("\\bin64\\keep.dll", "keep");
    SettingsStore store;
    RunningJobs jobs;
    pressActionButton(ActionButton::DeleteAddons, game.state, store, jobs);
    EXPECT_FALSE(game.exists("\\addons"));
    EXPECT_TRUE(game.exists("\\bin64\\keep.dll"));
    pressActionButton(ActionButton::DeleteAddons, game.state, store, jobs);
    EXPECT_EQ(game.log(), "开始删除addons目录\r\n开始删除addons目录\r\n");
    EXPECT_TRUE(game.dialogs.dialogs().empty());
}

// Another run (the command line, a second window) holds the game folder: the
// folder stays, and the player is told why, as for a second install.
TEST(ActionButtons, DeleteAddonsWaitsForTheRunThatHoldsTheFolder) {
    test::GameFixture game;
    game.write("\\addons\\arcdps\\arcdps.ini", "settings");
    // A second AppState on the same folder plays the other run; the lock has to keep the two apart
    // even within one process.
    AppState other;
    other.gameDir = game.dir.path();
    auto held = GameFolderLock::take(other);
    ASSERT_TRUE(held);
    SettingsStore store;
    RunningJobs jobs;
    pressActionButton(ActionButton::DeleteAddons, game.state, store, jobs);
    EXPECT_EQ(game.read("\\addons\\arcdps\\arcdps.ini"), "settings");
    EXPECT_EQ(game.lastDialog().caption, "游戏目录正被占用!");
    // The same state presses again once the lock is free, which shows that the refusal left
    // nothing behind to block it.
    held->release();
    pressActionButton(ActionButton::DeleteAddons, game.state, store, jobs);
    EXPECT_FALSE(game.exists("\\addons"));
}

// A link out of the game folder at or beneath addons: nothing is deleted, not
// even the link, and the box names it.
TEST(ActionButtons, DeleteAddonsIsRefusedWhenAFolderLeadsOut) {
    for (const std::string link : {"\\addons", "\\addons\\ReShade64"}) {
        SCOPED_TRACE(link);
        test::GameFixture game;
        test::TempDir outside;
        test::writeFile(outside / "\\DefaultPreset.ini", "the player's own preset");
        game.write("\\addons\\arcdps\\arcdps.ini", "settings");
        // Writing arcdps.ini made addons a real folder, which must go before a link can take its
        // name. In the ReShade64 round the folder stays and the link is made inside it.
        if (link == "\\addons") {
            std::filesystem::remove_all(game.path("\\addons"));
        }
        if (!test::makeFolderLink(outside.path(), game.path(link))) {
            // GTEST_SKIP returns from the whole test, so the second link is not tried either.
            GTEST_SKIP() << "this system cannot make a link to a folder";
        }
        SettingsStore store;
        RunningJobs jobs;
        pressActionButton(ActionButton::DeleteAddons, game.state, store, jobs);
        EXPECT_TRUE(platform::isLink(game.path(link)));
        EXPECT_EQ(test::readFile(outside / "\\DefaultPreset.ini"), "the player's own preset");
        // With addons itself a link, the path leads into the outside folder, which has no
        // arcdps.ini, so the read gives an empty text. In the other round the file is real and
        // must have survived the refusal.
        EXPECT_EQ(test::readFile(game.path("\\addons\\arcdps\\arcdps.ini")),
                  link == "\\addons" ? "" : "settings");
        EXPECT_EQ(game.lastDialog().text,
                  game.path(link) + "\r\n指向游戏目录以外的位置\r\n请删除这个链接后再试!");
        EXPECT_EQ(game.log(), game.path(link) + "指向游戏目录以外的位置,已取消\r\n");
    }
}

// The source carries a token, and comparing the whole opened address shows that no part of it got
// in.
TEST(ActionButtons, RecordPageOpensAfterTheInstructionsWithoutTheToken) {
    test::GameFixture game;
    const RemoteSource source{"https://code.example", "owner", "repo", "secret-token", "", {}};
    std::vector<std::string> opened;
    const auto openUrl = [&](const std::string& url) {
        // Checked inside the callback, at the moment the page would open, so it proves that the
        // instructions came first.
        EXPECT_EQ(game.lastDialog().caption, "获取本地data.txt文件说明");
        opened.push_back(url);
        return true;
    };
    RunningJobs jobs;
    pressRecoveryButton(RecoveryButton::OpenRecordPage, game.state, source, openUrl, jobs);
    EXPECT_EQ(opened, std::vector<std::string>{
                          "https://code.example/api/v5/repos/owner/repo/releases/latest"});
}

// Read in the frame without a key; with one, the signed manifest may have to
// be fetched, so the reading is a job the window does not wait for.
TEST(ActionButtons, ReadLocalRecordLooksForDataTxtInTheCache) {
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "with a publisher key" : "without a key");
        test::GameFixture game;
        RunningJobs jobs;
        RemoteSource source;
        // Requiring a key is enough to turn the reading into a job; no key is given, and the
        // folder has no data.txt, so both rounds end in BadRecord.
        source.publisherKeys.required = keyed;
        pressRecoveryButton(RecoveryButton::ReadLocalRecord, game.state, source, nullptr, jobs);
        EXPECT_EQ(jobs.fetch.has_value(), keyed);
        // Only the keyed round has a job. It must end before the status and the log below are
        // compared, as the job writes both.
        if (jobs.fetch) {
            ASSERT_TRUE(test::waitFor([&] { return jobs.fetch->finished(); }, "the reading"));
            EXPECT_EQ(jobs.fetch->wait().status, FetchStatus::BadRecord);
        }
        EXPECT_EQ(game.state.fetchStatus, FetchStatus::BadRecord);
        EXPECT_EQ(game.log(), game.path("\\Installcache\\data.txt") + "\r\n读取文件失败!\r\n");
    }
}

}  // namespace
}  // namespace tervalis
