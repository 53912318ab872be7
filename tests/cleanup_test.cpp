/*
 * Tests what an install or uninstall removes from a game folder and what it leaves. The cleanup is
 * run alone by cutting an install plan short, while the d912pxy cases run whole installs, because
 * there the digest of the copy in place decides whether the player is asked and the answer decides
 * what is extracted. The files, the release's digest and the queued answer must all be in place
 * before the install starts. Passing game.run() lets dialogs reach the recorder; passing the bare
 * state runs with nobody to ask.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "install/plan_executor.h"
#include "state/md5.h"
#include "support/game_fixture.h"
#include "support/release_edit.h"

namespace tervalis {
namespace {

// The install's cleanup: its plan up to the first folder it makes.
void cleanupFiles(AppState& state) {
    // The inputs are read from the game folder as well as from the state, so a test must write its
    // files before it calls this.
    InstallPlan plan = buildInstallPlan(planInputsOf(state, *state.release(), false));
    const auto end = std::find_if(plan.steps.begin(), plan.steps.end(), [](const PlanStep& step) {
        return std::holds_alternative<MakeFoldersStep>(step);
    });
    // The folder step itself goes too. If a plan had no such step, end would be the end of the
    // list, nothing would be erased and the whole plan would run.
    plan.steps.erase(end, plan.steps.end());
    executePlan(state, *state.release(), plan);
}

TEST(Cleanup, EmptyGameFolderLogsOnlyTheStartAndPausesOnce) {
    test::GameFixture game;
    cleanupFiles(game.state);
    EXPECT_EQ(game.log(), "开始清理文件\r\n");
    // The single pause comes even though nothing was deleted.
    EXPECT_EQ(game.pauses.pauses(), std::vector<int>{1000});
}

TEST(Cleanup, DeletesKnownFilesInFolderOrderAndKeepsOthers) {
    test::GameFixture game;
    game.write("\\bin64\\d3d9.dll", "a");
    game.write("\\d3d9.dll", "b");
    game.write("\\addons\\arcdps\\gw2addon_ReShade64.dll", "c");
    game.write("\\addons\\arcdps\\my_notes.txt", "keep");
    game.write("\\Gw2-64.exe", "game");
    // A folder of a listed name cannot be deleted as a file.
    game.write("\\bin64\\dxgi.dll\\inside", "x");
    game.write("\\addons\\d3d9_wrapper\\w.dll", "w");
    game.write("\\bin64\\reshade-shaders\\s.fx", "s");
    game.write("\\d912pxy\\config.ini", "d");
    game.write("\\addons\\d912pxy\\config.ini", "d");
    cleanupFiles(game.state);
    // The exact comparison fixes the order of the deletions and shows that the failure on dxgi.dll
    // does not stop the ones after it. The two folders removed below, d3d9_wrapper and
    // reshade-shaders, leave no line in this log.
    EXPECT_EQ(game.log(),
              "开始清理文件\r\n"
              "删除" +
                  game.path("\\bin64\\d3d9.dll") +
                  "成功\r\n"
                  "删除" +
                  game.path("\\d3d9.dll") +
                  "成功\r\n"
                  "删除" +
                  game.path("\\bin64\\dxgi.dll") +
                  "失败\r\n"
                  "删除" +
                  game.path("\\addons\\arcdps\\gw2addon_ReShade64.dll") + "成功\r\n");
    EXPECT_TRUE(game.exists("\\addons\\arcdps\\my_notes.txt"));
    EXPECT_TRUE(game.exists("\\Gw2-64.exe"));
    EXPECT_TRUE(game.exists("\\bin64\\dxgi.dll\\inside"));
    EXPECT_FALSE(game.exists("\\addons\\d3d9_wrapper"));
    EXPECT_FALSE(game.exists("\\bin64\\reshade-shaders"));
    // d912pxy folders go only with an uninstall.
    EXPECT_TRUE(game.exists("\\d912pxy\\config.ini"));
    EXPECT_TRUE(game.exists("\\addons\\d912pxy\\config.ini"));
}

TEST(Cleanup, UninstallRemovesAddonsAndD912pxy) {
    // The second round has none of these files: an uninstall with nothing to remove must end in
    // the same state as one with all of it.
    for (const bool withAddons : {true, false}) {
        test::GameFixture game;
        if (withAddons) {
            game.write("\\addons\\arcdps\\arcdps.ini", "settings");
            game.write("\\addonLoader.dll", "loader");
            game.write("\\d912pxy\\config.ini", "d");
        }
        game.state.uninstalling = true;
        uninstallPlugins(game.run());
        EXPECT_FALSE(game.exists("\\addons"));
        EXPECT_FALSE(game.exists("\\addonLoader.dll"));
        EXPECT_FALSE(game.exists("\\d912pxy"));
        EXPECT_TRUE(game.exists("\\Gw2-64.exe"));
    }
}

// What the folder holds of d912pxy decides the question; the answer decides
// whether the package is extracted over the copy in place.
TEST(Cleanup, D912pxyReinstallQuestionHasFourOutcomes) {
    const std::string current = "current d912pxy build";
    struct Case {
        std::string name;
        std::string probeContent;    // "" = no probe file
        std::optional<bool> answer;  // asked, and with what
        D912pxyFound found;
        bool extracted;
    };
    const std::vector<Case> cases = {
        {"absent", "", std::nullopt, D912pxyFound::None, true},
        {"different digest", "older build", std::nullopt, D912pxyFound::Other, true},
        {"same digest, yes", current, true, D912pxyFound::Current, true},
        {"same digest, no", current, false, D912pxyFound::Current, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        game.addStandardPackages();
        game.select({kArcdps, kD912pxy});
        game.write("\\addons\\d912pxy\\config.ini", "addons copy");
        if (!c.probeContent.empty()) {
            game.write("\\addons\\d912pxy\\dll\\release\\d3d9.dll", c.probeContent);
        }
        // The digest is taken from a scratch file holding the current build's bytes, so it stays
        // the same whatever the case puts at the probe path.
        game.write("\\expected", current);
        test::changeRelease(game.state, [&](Release& release) {
            release.d912pxyMd5 = *md5OfFile(game.path("\\expected"));
        });
        EXPECT_EQ(planInputsOf(game.state, *game.state.release(), false).d912pxy, c.found);
        if (c.answer) {
            // The answer is queued before the install, since the question comes up in the middle
            // of it.
            game.dialogs.answerNext(*c.answer);
        }
        installPlugins(game.run(), *game.state.release());
        std::size_t questions = 0;
        for (const auto& dialog : game.dialogs.dialogs()) {
            if (dialog.question) {
                ++questions;
                EXPECT_EQ(dialog.caption, "是否重装D912PXY插件?");
            }
        }
        EXPECT_EQ(questions, c.answer ? 1u : 0u);
        EXPECT_EQ(game.log().find("发现已存在的同版本D912PXY插件\r\n") != std::string::npos,
                  c.answer.has_value());
        EXPECT_EQ(game.exists("\\addons\\d912pxy\\gw2addon_d912pxy.dll"), c.extracted);
        // Only a No keeps the copy in place; a reinstall removes it first.
        EXPECT_EQ(game.exists("\\addons\\d912pxy\\config.ini") &&
                      game.read("\\addons\\d912pxy\\config.ini") == "addons copy",
                  c.answer == std::optional<bool>(false) || !c.answer);
    }
}

TEST(Cleanup, AnsweringNoKeepsTheInstalledD912pxyThroughAnInstall) {
    test::GameFixture game;
    game.addStandardPackages();
    game.select({kArcdps, kD912pxy});
    game.write("\\addons\\d912pxy\\gw2addon_d912pxy.dll", "kept dll");
    game.write("\\addons\\d912pxy\\config.ini", "player config");
    game.write("\\addons\\d912pxy\\dll\\release\\d3d9.dll", "same build");
    test::changeRelease(game.state, [&](Release& release) {
        // Taking the digest from the installed DLL itself makes the copy count as the current
        // build, which is what brings up the question.
        release.d912pxyMd5 = *md5OfFile(game.path("\\addons\\d912pxy\\dll\\release\\d3d9.dll"));
    });
    game.dialogs.answerNext(false);
    const InstallResult result = installPlugins(game.run(), *game.state.release());
    // A package skipped because of a No does not count as a failed item.
    EXPECT_EQ(result.failedCount(), 0);
    EXPECT_EQ(game.read("\\addons\\d912pxy\\gw2addon_d912pxy.dll"), "kept dll");
    EXPECT_EQ(game.read("\\addons\\d912pxy\\config.ini"), "player config");
}

// Work outside a run the shell started has nobody to answer it: the question
// is taken as No, whatever the player's handler would say, and a failed
// extraction leaves only its log line.
TEST(Cleanup, WithNobodyToAskTheInstalledD912pxyStaysAndNoBoxIsRaised) {
    test::GameFixture game;
    game.addStandardPackages();
    game.select({kArcdps, kD912pxy});
    game.write("\\addons\\d912pxy\\gw2addon_d912pxy.dll", "kept dll");
    game.write("\\addons\\d912pxy\\dll\\release\\d3d9.dll", "same build");
    test::changeRelease(game.state, [&](Release& release) {
        release.d912pxyMd5 = *md5OfFile(game.path("\\addons\\d912pxy\\dll\\release\\d3d9.dll"));
    });
    // With its package gone from the cache, the configuration step has to fail, which would
    // normally be a reason for a box.
    std::remove(game.path("\\Installcache\\peizi.zip").c_str());
    // This Yes must stay unused: if it were taken, the package would be extracted over "kept dll".
    game.dialogs.answerNext(true);
    installPlugins(game.state, *game.state.release());
    EXPECT_TRUE(game.dialogs.dialogs().empty());
    EXPECT_EQ(game.read("\\addons\\d912pxy\\gw2addon_d912pxy.dll"), "kept dll");
    EXPECT_NE(game.log().find(",文件不存在!\r\n配置压缩文件解压失败!\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tervalis
