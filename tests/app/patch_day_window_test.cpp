#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "program_run.h"
#include "sample_game.h"
#include "shell/action_buttons.h"
#include "shell/addon_switch.h"
#include "shell/install_flow.h"
#include "shell/recovery.h"
#include "state/catalogue.h"
#include "state/support_groups.h"
#include "support/files.h"
#include "support/package_repo.h"
#include "support/pe_builder.h"
#include "window_driving.h"
#include "x_session.h"

namespace tervalis {
namespace {

using test::kTitle;
using test::screenshotPath;
using test::XSession;

// A window of the program on the sample game, with the fetch from `repo` in.
struct Started {
    Started(XSession& x, const test::SampleGame& game, test::PackageRepo& repo,
            tools::PackageServer& server)
        : run(x, {game.program()}, game.folder(), test::programEnvironment(x, repo)) {
        window = run.waitForWindow(kTitle);
        ready = window && run.waitForDrawing(*window) && test::waitForTheFetch(run, server);
    }
    test::ProgramRun run;
    std::optional<XSession::WindowId> window;
    bool ready = false;
};

// A question of the window's own, answered Yes once its 是 stands still.
bool answerYes(Started& started, XSession& x, const std::string& caption,
               const std::string& question) {
    return test::clickSettledButton(started.run, x, *started.window,
                                    test::whereIsYesOf(caption, question),
                                    "the question " + caption);
}

// The state a look at the folder starts from, as the window's own does.
std::unique_ptr<AppState> lookingAt(const test::SampleGame& game) {
    auto state = std::make_unique<AppState>();
    state->gameDir = game.folder();
    return state;
}

// The folder as the player and the game see it, and the switch folder.
std::map<std::string, std::string> playerView(const test::SampleGame& game) {
    auto files = test::folderContents(game.folder());
    const std::string waiting = std::string("Installcache") + platform::kSeparator + "switched-off";
    for (auto it = files.begin(); it != files.end();) {
        const bool cache = it->first.rfind("Installcache", 0) == 0;
        it = cache && it->first.rfind(waiting, 0) != 0 ? files.erase(it) : std::next(it);
    }
    return files;
}

// A player's game-patch day as the guide tells it, each step in the real
// window, which the player starts again after the game updates and after the
// newer add-ons are published: install; the game updates on a gate day and
// the notice names 停用插件, which stands beside the gate's buttons; a newer
// arcdps is published and its row reads 已停用·可更新; 安装/更新插件 asks,
// updates and switches on; 撤销上次操作 brings the folder back switched off.
TEST(Window, GamePatchDayFromTheSwitchToTheUpdateAndBack) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 0, {kArcdps, kWrapper, 15});
    test::writeFile(game.path("\\Gw2-64.exe"), test::peWithProductVersion("1.0.100.0"));
    const test::DrawnItem arcdpsRow = test::whereIsItem("ARCDPS插件", 0, {kArcdps});

    {
        test::PackageRepo repo;
        repo.addStandardPackages();
        tools::PackageServer& server = repo.start();
        Started started(x, game, repo, server);
        ASSERT_TRUE(started.ready);
        ASSERT_TRUE(test::clickSettledButton(started.run, x, *started.window,
                                             test::whereIsItem("安装/更新插件", 0, {kArcdps}),
                                             "the install button"));
        ASSERT_TRUE(test::clickSettledButton(started.run, x, *started.window,
                                             test::whereIsOkOf("安装完成!", installDoneText()),
                                             "the install's closing box"));
        EXPECT_EQ(test::readFile(game.path("\\bin64\\d3d9.dll")), "loader-d3d9");
        x.close(*started.window);
        EXPECT_EQ(started.run.waitForExit(), 0) << started.run.output();
    }

    // The game updates a day before the add-ons may follow.
    test::writeFile(game.path("\\Gw2-64.exe"),
                    test::peWithProductVersion("1.0.200.0") + "the update's bytes");
    {
        test::PackageRepo repo;
        repo.addStandardPackages();
        repo.addIndexLine("date 2099 11 31");
        tools::PackageServer& server = repo.start();
        Started started(x, game, repo, server);
        ASSERT_TRUE(started.ready);
        ASSERT_TRUE(started.run.waitFor(
            [&] { return test::showsTheGameNotice(x, *started.window); }, "the game's notice"));
        const test::DrawnItem off = test::whereIsTheGateDaysSwitch();
        ASSERT_TRUE(test::waitForSettledButton(started.run, x, *started.window, off,
                                               "停用插件 beside the gate's buttons"));
        EXPECT_TRUE(x.screenshot(*started.window, screenshotPath("linux-patch-day-gate")));
        const auto looking = lookingAt(game);
        const std::string caption = switchCaption(*looking);
        const std::string question = switchQuestion(*looking);
        test::click(x, *started.window, off.center());
        ASSERT_TRUE(answerYes(started, x, caption, question));
        ASSERT_TRUE(started.run.waitFor(
            [&] { return !platform::pathExists(game.path("\\bin64\\d3d9.dll")); },
            "the entry file switched off"));
        EXPECT_EQ(test::readFile(game.path("\\Installcache\\switched-off\\bin64\\d3d9.dll")),
                  "loader-d3d9");
        x.pressEnter(*started.window);
        x.close(*started.window);
        EXPECT_EQ(started.run.waitForExit(), 0) << started.run.output();
    }
    const auto switchedOff = playerView(game);

    // A newer arcdps is published; the player starts the tool again to see.
    test::PackageRepo repo;
    repo.addStandardPackages("arcdps, the game's new build");
    tools::PackageServer& server = repo.start();
    Started started(x, game, repo, server);
    ASSERT_TRUE(started.ready);
    ASSERT_TRUE(started.run.waitFor(
        [&] { return test::amberBar(test::rowBarColour(x, *started.window, arcdpsRow)); },
        "arcdps's row reading 已停用·可更新"));
    EXPECT_TRUE(x.screenshot(*started.window, screenshotPath("linux-patch-day-update-waiting")));
    ASSERT_TRUE(test::clickSettledButton(started.run, x, *started.window,
                                         test::whereIsItem("安装/更新插件", 0, {kArcdps}),
                                         "the install button"));
    ASSERT_TRUE(answerYes(started, x, kInstallWhileOffCaption, installWhileOffQuestion()));
    ASSERT_TRUE(started.run.waitFor(
        [&] {
            return test::readFile(game.path("\\addons\\arcdps\\gw2addon_arcdps.dll")) ==
                   "arcdps, the game's new build";
        },
        "the update"));
    ASSERT_TRUE(test::clickSettledButton(started.run, x, *started.window,
                                         test::whereIsOkOf("安装完成!", installDoneText()),
                                         "the install's closing box"));
    EXPECT_EQ(test::readFile(game.path("\\bin64\\d3d9.dll")), "loader-d3d9") << "switched on";
    EXPECT_FALSE(addonsSwitchedOff(*lookingAt(game)));
    ASSERT_TRUE(started.run.waitFor(
        [&] { return test::greenBar(test::rowBarColour(x, *started.window, arcdpsRow)); },
        "arcdps's row reading 已是最新"));
    EXPECT_TRUE(x.screenshot(*started.window, screenshotPath("linux-patch-day-updated")));

    // The undo takes the folder back to switched off, byte for byte.
    const test::DrawnItem undo = test::whereIsTheUndoAfterTheUpdate();
    ASSERT_TRUE(test::clickSettledButton(started.run, x, *started.window, undo, "the undo button"));
    ASSERT_TRUE(answerYes(started, x, kUndoCaption, kUndoQuestion));
    ASSERT_TRUE(started.run.waitFor([&] { return addonsSwitchedOff(*lookingAt(game)); },
                                    "the folder switched off again"));
    x.pressEnter(*started.window);
    EXPECT_EQ(playerView(game), switchedOff);
    x.close(*started.window);
    EXPECT_EQ(started.run.waitForExit(), 0) << started.run.output();
}

}  // namespace
}  // namespace tervalis
