#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "minisign_signer.h"
#include "platform/platform.h"
#include "program_run.h"
#include "sample_game.h"
#include "shell/action_buttons.h"
#include "shell/addon_switch.h"
#include "shell/recovery.h"
#include "state/catalogue.h"
#include "state/game_record.h"
#include "support/files.h"
#include "support/package_repo.h"
#include "support/pe_builder.h"
#include "window_driving.h"
#include "x_session.h"

namespace tervalis {
namespace {

using test::XSession;

// Tervalis.exe itself, the product, under Wine. scripts/test runs these in its
// Windows stage and names the program and the Wine runner, and the secret key
// of the publisher key built into the program; elsewhere they are skipped. The
// windows go where the run's Wine server already draws: its desktop keeps the
// display it started on.
struct WineProgram {
    std::string exe;
    std::string wineRun;
    std::string display;
    std::optional<tools::Signer> publisher;
};

std::optional<WineProgram> wineProgram() {
    const char* exe = std::getenv("TERVALIS_WINDOWS_PROGRAM");
    const char* wineRun = std::getenv("TERVALIS_WINE_RUN");
    const char* display = std::getenv("DISPLAY");
    if (exe == nullptr || wineRun == nullptr || display == nullptr) {
        return std::nullopt;
    }
    WineProgram program{exe, wineRun, display, std::nullopt};
    if (const char* keyFile = std::getenv("TERVALIS_WINDOWS_PROGRAM_KEY")) {
        std::string error;
        program.publisher = tools::Signer::fromSecretKeyFile(test::readFile(keyFile), error);
        EXPECT_TRUE(program.publisher) << keyFile << ": " << error;
    }
    return program;
}

// A box Wine shows as a window of its own, titled with the box's caption;
// closing it answers OK.
void answerBox(test::ProgramRun& run, XSession& x, const std::string& caption) {
    const auto box = run.waitForWindow(caption);
    ASSERT_TRUE(box);
    x.close(*box);
    EXPECT_TRUE(
        run.waitFor([&] { return !x.exists(*box); }, "the box \"" + caption + "\" to close"));
}

TEST(WineWindow, OutsideAGameFolderTheBoxEndsTheProgramWithCode1) {
    const auto wine = wineProgram();
    if (!wine) {
        GTEST_SKIP() << "needs Tervalis.exe, the Wine runner and a display, as scripts/test gives";
    }
    XSession x(wine->display);
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::TempDir folder;
    const std::string exe = test::copyProgramTo(wine->exe, folder.path());
    test::ProgramRun run(x, {wine->wineRun, exe}, folder.path(), test::displayEnvironment(x));
    answerBox(run, x, "未发现Gw2-64.exe!");
    EXPECT_EQ(run.waitForExit(), 1) << run.output();
}

TEST(WineWindow, InstallsFromTheWindowAndEndsWithCode0) {
    const auto wine = wineProgram();
    if (!wine) {
        GTEST_SKIP() << "needs Tervalis.exe, the Wine runner and a display, as scripts/test gives";
    }
    XSession x(wine->display);
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo repo;
    repo.addStandardPackages();
    if (wine->publisher) {
        repo.sign(*wine->publisher, 1);
    }
    tools::PackageServer& server = repo.start();
    test::SampleGame game(wine->exe, 0, {kArcdps, 6, kReshade, kWrapper, 15});
    test::ProgramRun run(x, {wine->wineRun, game.program()}, game.folder(),
                         test::programEnvironment(x, repo));

    const auto window = run.waitForWindow(test::kTitle);
    ASSERT_TRUE(window);
    // Wine's own runtime DLLs are too old for the check: its box comes first.
    answerBox(run, x, "vc++版本不合格");
    ASSERT_TRUE(run.waitForDrawing(*window));
    ASSERT_TRUE(test::waitForTheFetch(run, server));
    EXPECT_TRUE(x.screenshot(*window, test::screenshotPath("wine-main-dx9")));

    ASSERT_TRUE(test::clickSettledButton(
        run, x, *window, test::whereIsItem("安装/更新插件", 0, {kArcdps, 6, kReshade}),
        "the install"));
    answerBox(run, x, "安装完成!");
    EXPECT_EQ(test::readFile(game.path("\\addons\\arcdps\\gw2addon_arcdps.dll")), "arcdps");
    EXPECT_EQ(test::readFile(game.path("\\bin64\\d3d9.dll")), "loader-d3d9");

    test::click(x, *window, test::whereIs("DX11模式", 0, {kArcdps}));
    platform::nativePause(500);
    EXPECT_TRUE(x.screenshot(*window, test::screenshotPath("wine-main-dx11")));

    test::click(x, *window, test::whereIs("安装日志", 0, {}));
    EXPECT_TRUE(test::showsAScrollingLog(run, x, *window));
    EXPECT_TRUE(x.screenshot(*window, test::screenshotPath("wine-log")));
    test::click(x, *window, test::whereIs("帮助", 0, {}));
    EXPECT_TRUE(run.waitFor([&] { return test::showsHelpLinks(x, *window); },
                            "the help tab's link buttons"));
    EXPECT_TRUE(x.screenshot(*window, test::screenshotPath("wine-help")));

    x.close(*window);
    EXPECT_EQ(run.waitForExit(), 0) << run.output();
    const std::string settings = test::readFile(game.path("\\Installcache\\install.ini"));
    EXPECT_NE(settings.find("首次使用 = false\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("dx11模式 = 1\r\n"), std::string::npos) << settings;
}

// The game updated since the last install: Tervalis.exe reads Gw2-64.exe's
// version as Windows gives it, shows the notice and logs the change once.
TEST(WineWindow, AGameUpdatedSinceTheInstallIsNoticed) {
    const auto wine = wineProgram();
    if (!wine) {
        GTEST_SKIP() << "needs Tervalis.exe, the Wine runner and a display, as scripts/test gives";
    }
    XSession x(wine->display);
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo repo;
    repo.addStandardPackages();
    // A release the program takes: a refused one would bring its box first.
    if (wine->publisher) {
        repo.sign(*wine->publisher, 1);
    }
    repo.start();
    test::SampleGame game(wine->exe, 0, {kArcdps, kWrapper, 15});
    // Installed: the loader's entry file is where the game loads it.
    test::writeFile(game.path("\\bin64\\d3d9.dll"), "loader-d3d9");
    test::writeFile(game.path("\\Gw2-64.exe"), test::peWithProductVersion("1.0.100.0"));
    AppState installed;
    installed.gameDir = game.folder();
    ASSERT_TRUE(recordGameVersion(installed));
    test::writeFile(game.path("\\Gw2-64.exe"), test::peWithProductVersion("1.0.200.0"));
    test::ProgramRun run(x, {wine->wineRun, game.program()}, game.folder(),
                         test::programEnvironment(x, repo));

    const auto window = run.waitForWindow(test::kTitle);
    ASSERT_TRUE(window);
    answerBox(run, x, "vc++版本不合格");
    ASSERT_TRUE(
        run.waitFor([&] { return test::showsTheGameNotice(x, *window); }, "the game's notice"));
    EXPECT_TRUE(x.screenshot(*window, test::screenshotPath("wine-game-changed")));
    x.close(*window);
    EXPECT_EQ(run.waitForExit(), 0) << run.output();
    const std::string log = test::readFile(game.path("\\Installcache\\tervalis.log"));
    const auto first = log.find("游戏已更新:版本1.0.100.0变为1.0.200.0\r\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("游戏已更新", first + 1), std::string::npos) << log;
}

// A box Wine shows as a window of its own, answered with Enter: OK, or the
// Yes a question starts on.
void pressEnterIn(test::ProgramRun& run, XSession& x, const std::string& caption) {
    const auto box = run.waitForWindow(caption);
    ASSERT_TRUE(box);
    x.pressEnter(*box);
    EXPECT_TRUE(
        run.waitFor([&] { return !x.exists(*box); }, "the box \"" + caption + "\" to close"));
}

// Tervalis.exe on the sample game, started as a player starts it, with the
// fetch from `repo` in.
struct WineStarted {
    WineStarted(XSession& x, const WineProgram& wine, const test::SampleGame& game,
                test::PackageRepo& repo, tools::PackageServer& server)
        : run(x, {wine.wineRun, game.program()}, game.folder(), test::programEnvironment(x, repo)) {
        window = run.waitForWindow(test::kTitle);
        if (!window) {
            return;
        }
        answerBox(run, x, "vc++版本不合格");
        ready = run.waitForDrawing(*window) && test::waitForTheFetch(run, server);
    }
    test::ProgramRun run;
    std::optional<XSession::WindowId> window;
    bool ready = false;
};

bool switchedOffIn(const test::SampleGame& game) {
    AppState state;
    state.gameDir = game.folder();
    return addonsSwitchedOff(state);
}

// The game-patch day under Wine, each box the system's own: install; the game
// updates on a gate day and 停用插件 stands beside the gate's buttons; a newer
// arcdps reads 已停用·可更新; 安装/更新插件 asks, updates and switches on;
// 撤销上次操作 brings the folder back switched off. Each release is signed,
// one sequence above the last, as a publisher signs them.
TEST(WineWindow, GamePatchDayFromTheSwitchToTheUpdateAndBack) {
    const auto wine = wineProgram();
    if (!wine) {
        GTEST_SKIP() << "needs Tervalis.exe, the Wine runner and a display, as scripts/test gives";
    }
    XSession x(wine->display);
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::SampleGame game(wine->exe, 0, {kArcdps, kWrapper, 15});
    test::writeFile(game.path("\\Gw2-64.exe"), test::peWithProductVersion("1.0.100.0"));
    const test::DrawnItem arcdpsRow = test::whereIsItem("ARCDPS插件", 0, {kArcdps});
    std::uint64_t sequence = 0;
    const auto published = [&](test::PackageRepo& repo) {
        if (wine->publisher) {
            repo.sign(*wine->publisher, ++sequence);
        }
    };

    {
        test::PackageRepo repo;
        repo.addStandardPackages();
        published(repo);
        tools::PackageServer& server = repo.start();
        WineStarted started(x, *wine, game, repo, server);
        ASSERT_TRUE(started.ready);
        ASSERT_TRUE(test::clickSettledButton(started.run, x, *started.window,
                                             test::whereIsItem("安装/更新插件", 0, {kArcdps}),
                                             "the install button"));
        answerBox(started.run, x, "安装完成!");
        EXPECT_EQ(test::readFile(game.path("\\bin64\\d3d9.dll")), "loader-d3d9");
        x.close(*started.window);
        EXPECT_EQ(started.run.waitForExit(), 0) << started.run.output();
    }

    test::writeFile(game.path("\\Gw2-64.exe"),
                    test::peWithProductVersion("1.0.200.0") + "the update's bytes");
    {
        test::PackageRepo repo;
        repo.addStandardPackages();
        repo.addIndexLine("date 2099 11 31");
        published(repo);
        tools::PackageServer& server = repo.start();
        WineStarted started(x, *wine, game, repo, server);
        ASSERT_TRUE(started.ready);
        const test::DrawnItem off = test::whereIsTheGateDaysSwitch();
        ASSERT_TRUE(test::clickSettledButton(started.run, x, *started.window, off,
                                             "停用插件 beside the gate's buttons"));
        EXPECT_TRUE(x.screenshot(*started.window, test::screenshotPath("wine-patch-day-gate")));
        pressEnterIn(started.run, x, "是否停用插件?");
        answerBox(started.run, x, "插件已停用!");
        EXPECT_TRUE(switchedOffIn(game));
        EXPECT_FALSE(platform::pathExists(game.path("\\bin64\\d3d9.dll")));
        x.close(*started.window);
        EXPECT_EQ(started.run.waitForExit(), 0) << started.run.output();
    }

    test::PackageRepo repo;
    repo.addStandardPackages("arcdps, the game's new build");
    published(repo);
    tools::PackageServer& server = repo.start();
    WineStarted started(x, *wine, game, repo, server);
    ASSERT_TRUE(started.ready);
    ASSERT_TRUE(started.run.waitFor(
        [&] { return test::amberBar(test::rowBarColour(x, *started.window, arcdpsRow)); },
        "arcdps's row reading 已停用·可更新"));
    EXPECT_TRUE(
        x.screenshot(*started.window, test::screenshotPath("wine-patch-day-update-waiting")));
    ASSERT_TRUE(test::clickSettledButton(started.run, x, *started.window,
                                         test::whereIsItem("安装/更新插件", 0, {kArcdps}),
                                         "the install button"));
    pressEnterIn(started.run, x, kInstallWhileOffCaption);
    answerBox(started.run, x, "安装完成!");
    EXPECT_EQ(test::readFile(game.path("\\addons\\arcdps\\gw2addon_arcdps.dll")),
              "arcdps, the game's new build");
    EXPECT_EQ(test::readFile(game.path("\\bin64\\d3d9.dll")), "loader-d3d9");
    EXPECT_FALSE(switchedOffIn(game));

    const test::DrawnItem undo = test::whereIsTheUndoAfterTheUpdate();
    ASSERT_TRUE(test::clickSettledButton(started.run, x, *started.window, undo, "the undo button"));
    pressEnterIn(started.run, x, kUndoCaption);
    answerBox(started.run, x, "撤销完成!");
    EXPECT_TRUE(switchedOffIn(game));
    EXPECT_EQ(test::readFile(game.path("\\addons\\arcdps\\gw2addon_arcdps.dll")), "arcdps");
    EXPECT_FALSE(platform::pathExists(game.path("\\bin64\\d3d9.dll")));
    x.close(*started.window);
    EXPECT_EQ(started.run.waitForExit(), 0) << started.run.output();
}

}  // namespace
}  // namespace tervalis
