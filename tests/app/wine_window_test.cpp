#include <gtest/gtest.h>

#include <cstdlib>

#include "minisign_signer.h"
#include "platform/platform.h"
#include "program_run.h"
#include "sample_game.h"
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
    repo.start();
    test::SampleGame game(wine->exe, 0, {kArcdps, kWrapper, 15});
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

}  // namespace
}  // namespace tervalis
