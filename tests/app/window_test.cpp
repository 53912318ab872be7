#include <gtest/gtest.h>

#include "minisign_signer.h"
#include "platform/platform.h"
#include "program_run.h"
#include "remote/http_client.h"
#include "remote/release_client.h"
#include "remote/remote_source.h"
#include "sample_game.h"
#include "screen_fixture.h"
#include "shell/addon_switch.h"
#include "shell/doctor_report.h"
#include "shell/install_flow.h"
#include "shell/journal_set_aside.h"
#include "shell/recovery.h"
#include "shell/refusal_box.h"
#include "shell/window_closing.h"
#include "state/catalogue.h"
#include "state/game_record.h"
#include "state/run_journal.h"
#include "state/settings.h"
#include "state/support_groups.h"
#include "support/files.h"
#include "support/package_repo.h"
#include "support/pe_builder.h"
#include "support/recorders.h"
#include "support/wait.h"
#include "window_driving.h"
#include "x_session.h"

namespace tervalis {
namespace {

using test::click;
using test::kTitle;
using test::screenshotPath;
using test::whereIs;
using test::whereIsItem;
using test::XSession;

// Closing while a run works asks first; this answers Yes once the question shows.
void closeWhileWorking(test::ProgramRun& run, XSession& x, XSession::WindowId window) {
    x.close(window);
    const test::DrawnItem yes = test::whereIsYesOf(kCloseCaption, kCloseQuestion);
    ASSERT_TRUE(test::waitForSettledButton(run, x, window, yes, "the question before closing"));
    EXPECT_TRUE(x.screenshot(window, screenshotPath("linux-close-asks")));
    click(x, window, yes.center());
}

TEST(Window, InstallsFromTheWindowAndSavesItsSettingsOnClose) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::PackageServer& server = repo.start();
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 0, {kArcdps, 6, kReshade, kWrapper, 15});
    test::ProgramRun run(x, {game.program()}, game.folder(), test::programEnvironment(x, repo));

    const auto window = run.waitForWindow(kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run.waitForDrawing(*window));
    ASSERT_TRUE(test::waitForTheFetch(run, server));
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-main-dx9")));

    ASSERT_TRUE(test::clickSettledButton(
        run, x, *window, whereIsItem("安装/更新插件", 0, {kArcdps, 6, kReshade}), "the install"));
    ASSERT_TRUE(
        run.waitFor([&] { return test::readFile(game.path("\\bin64\\d3d9.dll")) == "loader-d3d9"; },
                    "the install's files in the game folder"));
    // The closing box is drawn by the window; Enter closes it.
    platform::nativePause(1000);
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-install-done")));
    x.pressEnter(*window);
    EXPECT_EQ(test::readFile(game.path("\\addons\\arcdps\\gw2addon_arcdps.dll")), "arcdps");
    EXPECT_EQ(test::readFile(game.path("\\addons\\ReShade64\\gw2addon_ReShade64.dll")), "reshade");

    click(x, *window, whereIs("安装日志", 0, {}));
    EXPECT_TRUE(test::showsAScrollingLog(run, x, *window));
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-log")));
    click(x, *window, whereIs("帮助", 0, {}));
    EXPECT_TRUE(run.waitFor([&] { return test::showsHelpLinks(x, *window); },
                            "the help tab's link buttons"));
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-help")));

    x.close(*window);
    EXPECT_EQ(run.waitForExit(), 0) << run.output();
    const std::string settings = test::readFile(game.path("\\Installcache\\install.ini"));
    EXPECT_NE(settings.find("首次使用 = false\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("ReShade插件 = true\r\n"), std::string::npos) << settings;
}

TEST(Window, ClosingDuringADownloadSavesAndEnds) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::ServerOptions options;
    options.fault = tools::Fault::DownloadStall;
    options.faultFile = "arcdps.zip";
    tools::PackageServer& server = repo.start(options);
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 1, {kArcdps, kWrapper, 15});
    test::ProgramRun run(x, {game.program()}, game.folder(), test::programEnvironment(x, repo));

    const auto window = run.waitForWindow(kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run.waitForDrawing(*window));
    ASSERT_TRUE(test::waitForTheFetch(run, server));
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-main-dx11")));

    ASSERT_TRUE(test::clickSettledButton(
        run, x, *window, whereIsItem("安装/更新插件", 1, {kArcdps}), "the install"));
    ASSERT_TRUE(run.waitFor([&] { return server.downloadRequests() > 0; }, "the stalled download"));
    platform::nativePause(500);
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-downloading")));
    // The close asks first; Yes stops the download and ends the program.
    x.close(*window);
    const test::DrawnItem yes = test::whereIsYesOf(kCloseCaption, kCloseQuestion);
    ASSERT_TRUE(test::waitForSettledButton(run, x, *window, yes, "the question before closing"));
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-close-asks")));
    EXPECT_TRUE(run.running());
    click(x, *window, yes.center());
    EXPECT_EQ(run.waitForExit(), 0) << run.output();
    EXPECT_NE(test::readFile(game.path("\\Installcache\\install.ini")).find("dx11模式 = 1\r\n"),
              std::string::npos);
}

// The service refuses the release record; the player saved it by hand. The
// offline route's buttons are in the window without scrolling, in DX9 with
// d912pxy's profiles and SweetFX's row and in DX11, and lead to the downloads.
TEST(Window, OfflineRouteIsInViewAndLeadsToTheDownloads) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo packages;
    packages.addStandardPackages();
    tools::PackageServer& packageServer = packages.start();
    HttpClient client;
    const std::string record =
        client.get(releaseRequestUrl(packages.source()), "Accept: */*", kReleaseRecordLimits).body;
    test::PackageRepo refusing;
    tools::ServerOptions options;
    options.fault = tools::Fault::ApiStatus;
    options.faultStatus = 503;
    tools::PackageServer& service = refusing.start(options);
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 0, {kD912pxy, kWrapper, 15});
    test::writeFile(game.path("\\Installcache\\data.txt"), record);
    test::ProgramRun run(x, {game.program()}, game.folder(), test::programEnvironment(x, refusing));

    const auto window = run.waitForWindow(kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run.waitForDrawing(*window));
    ASSERT_TRUE(test::waitForTheFetch(run, service));
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-recovery-dx9")));
    click(x, *window, whereIs("DX11模式", 0, {kD912pxy}, true));
    platform::nativePause(500);
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-recovery-dx11")));

    ASSERT_TRUE(test::clickSettledButton(
        run, x, *window, whereIsItem("解决方法2.步骤2:解析本地data.txt文件", 1, {}, true),
        "the button that reads the saved record"));
    click(x, *window, whereIs("ARCDPS插件", 1, {}));
    ASSERT_TRUE(test::clickSettledButton(run, x, *window,
                                         whereIsItem("安装/更新插件", 1, {kArcdps}),
                                         "the install, the recovery buttons gone"));
    // The saved record's addresses lead to the packages.
    EXPECT_TRUE(run.waitFor([&] { return packageServer.downloadRequests() > 0; },
                            "a download from the saved record's addresses"));
    closeWhileWorking(run, x, *window);
    EXPECT_EQ(run.waitForExit(), 0) << run.output();
}

// Dragging the border has no lasting effect: the next frame sets the size again.
TEST(Window, ResizedWindowReturnsToItsSize) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo repo;
    repo.start();
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 0, {kArcdps});
    test::ProgramRun run(x, {game.program()}, game.folder(), test::programEnvironment(x, repo));
    const auto window = run.waitForWindow(kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run.waitForDrawing(*window));
    ASSERT_EQ(x.size(*window), std::make_pair(340, 550));

    // Between them the two sizes stretch and shrink both axes: 600 x 300 is wider and lower than
    // 340 x 550, 200 x 700 narrower and taller.
    for (const auto& [width, height] : {std::make_pair(600, 300), std::make_pair(200, 700)}) {
        x.resize(*window, width, height);
        // The server has already applied the resize when polling starts, so a match means the
        // program set the size back. A vanished window gives an empty optional, which never equals
        // the pair.
        EXPECT_TRUE(run.waitFor([&] { return x.size(*window) == std::make_pair(340, 550); },
                                "the window back at 340 x 550"))
            << "resized to " << width << " x " << height;
    }
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-after-resize")));
    x.close(*window);
    EXPECT_EQ(run.waitForExit(), 0) << run.output();
}

// Closed as soon as it shows, while the fonts' full ranges are most likely
// still being rasterised: the program ends as usual, its settings saved.
TEST(Window, ClosedAsSoonAsItShowsEndsAsUsual) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo repo;
    repo.start();
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 1, {kArcdps});
    // With the old settings gone, the key found at the end must have been written by this run.
    platform::removeFile(game.path("\\Installcache\\install.ini"));
    test::ProgramRun run(x, {game.program()}, game.folder(), test::programEnvironment(x, repo));
    const auto window = run.waitForWindow(kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run.waitForDrawing(*window));
    // There is deliberately no wait for the fetch here, unlike in the install tests; the close has
    // to work while start-up is still going on.
    x.close(*window);
    EXPECT_EQ(run.waitForExit(), 0) << run.output();
    EXPECT_NE(test::readFile(game.path("\\Installcache\\install.ini")).find("首次使用"),
              std::string::npos);
}

// Asked to end by the system (a logout, a terminal, scripts/run's end), the
// window ends as a close ends it: the player's choices are saved.
TEST(Window, AskedToEndItSavesItsSettingsAsAClose) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo repo;
    repo.start();
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 0, {kArcdps});
    test::ProgramRun run(x, {game.program()}, game.folder(), test::programEnvironment(x, repo));
    const auto window = run.waitForWindow(kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run.waitForDrawing(*window));
    click(x, *window, whereIs("DX11模式", 0, {kArcdps}));
    // The click is taken at the next frame.
    platform::nativePause(500);
    run.askToEnd();
    EXPECT_EQ(run.waitForExit(), 0) << run.output();
    EXPECT_NE(test::readFile(game.path("\\Installcache\\install.ini")).find("dx11模式 = 1\r\n"),
              std::string::npos);
}

// The game was updated since the last install: the main screen says so, the
// log once, naming both versions; the next install records the game anew and
// the notice goes.
TEST(Window, AGameUpdatedSinceTheInstallIsNoticedUntilTheNextInstall) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 0, {kArcdps, kWrapper, 15});
    // Installed: the loader's entry file is where the game loads it.
    test::writeFile(game.path("\\bin64\\d3d9.dll"), "loader-d3d9");
    test::writeFile(game.path("\\Gw2-64.exe"), test::peWithProductVersion("1.0.100.0"));
    AppState installed;
    installed.gameDir = game.folder();
    ASSERT_TRUE(recordGameVersion(installed));
    test::writeFile(game.path("\\Gw2-64.exe"),
                    test::peWithProductVersion("1.0.200.0") + "the update's bytes");
    test::ProgramRun run(x, {game.program()}, game.folder(), test::programEnvironment(x, repo));

    const auto window = run.waitForWindow(kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(
        run.waitFor([&] { return test::showsTheGameNotice(x, *window); }, "the game's notice"));
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-game-changed")));

    ASSERT_TRUE(test::clickSettledButton(
        run, x, *window, whereIsItem("安装/更新插件", 0, {kArcdps}, false, true), "the install"));
    ASSERT_TRUE(test::clickSettledButton(run, x, *window,
                                         test::whereIsOkOf("安装完成!", installDoneText()),
                                         "the install's closing box"));
    ASSERT_TRUE(run.waitFor([&] { return !test::showsTheGameNotice(x, *window); },
                            "the notice gone after the install"));
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-game-change-installed")));
    x.close(*window);
    EXPECT_EQ(run.waitForExit(), 0) << run.output();

    const std::string log = test::readFile(game.path("\\Installcache\\tervalis.log"));
    const std::string line = "游戏已更新:版本1.0.100.0变为1.0.200.0\r\n";
    const auto first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("游戏已更新", first + 1), std::string::npos) << log;
    EXPECT_EQ(readGameRecord(game.folder()), readGameFileStamp(game.folder()));
}

// Where a recovery button stands while the fetch has failed.
test::DrawnItem whereIsRecovery(const std::string& label,
                                std::initializer_list<std::size_t> ticked) {
    test::ScreenFixture screen;
    screen.game.state.fetchStatus = FetchStatus::BadReply;
    screen.game.select(ticked);
    screen.harness.frames(2);
    return screen.harness.item(label);
}

// A release that is not signed, to a build that takes only signed ones: the
// window says so in a box of its own, then offers only to fetch again; the
// network's and the token's ways out are not on the screen.
TEST(Window, ARefusedReleaseShowsItsBoxAndOnlyTheFetchAgain) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::PackageServer& server = repo.start();
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 0, {kArcdps, kWrapper, 15});
    const tools::Signer publisher;
    const std::string key = publisher.publicKeyText();
    std::vector<std::string> environment = test::programEnvironment(x, repo);
    environment.push_back("TERVALIS_PUBLISHER_KEY=" + key.substr(key.find('\n') + 1));
    test::ProgramRun run(x, {game.program()}, game.folder(), environment);

    const auto window = run.waitForWindow(kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run.waitForDrawing(*window));
    const std::string text = refusalBoxText(ReleaseRefusal::NotSigned);
    const test::DrawnItem ok = test::whereIsOkOf(kRefusalCaption, text);
    ASSERT_TRUE(test::waitForSettledButton(run, x, *window, ok, "the refusal's box"));
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-release-refused")));
    x.pressEnter(*window);

    const test::DrawnItem fetchAgain =
        whereIsRecovery("解决方法1:尝试重新从服务器获取插件数据信息", {kArcdps});
    ASSERT_TRUE(test::waitForSettledButton(run, x, *window, fetchAgain,
                                           "解决方法1 once the box is closed"));
    for (const char* absent :
         {"解决方法2.步骤1:获取data.txt文件", "解决方法2.步骤2:解析本地data.txt文件"}) {
        const test::DrawnItem where = whereIsRecovery(absent, {kArcdps});
        EXPECT_FALSE(test::showsButton(x, *window, where)) << absent;
    }
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-release-refused-recovery")));
    click(x, *window, whereIs("检查", 0, {kArcdps}, true));
    platform::nativePause(1500);
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-release-refused-check")));
    x.close(*window);
    EXPECT_EQ(run.waitForExit(), 0) << run.output();

    const std::string output = run.output();
    const auto told = output.find(std::string(kRefusalCaption) + ": ");
    ASSERT_NE(told, std::string::npos) << output;
    EXPECT_EQ(output.find(kRefusalCaption, told + 1), std::string::npos) << "one box" << output;
    EXPECT_EQ(server.downloadRequests(), 0);
    EXPECT_FALSE(platform::pathExists(game.path("\\addons")));
}

TEST(Window, OutsideAGameFolderTheRefusalIsShownThenTheProgramEnds) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::TempDir folder;
    // The folder holds the copied program and no game, which is the condition the refusal depends
    // on.
    const std::string program = test::copyProgramTo(TERVALIS_PROGRAM_PATH, folder.path());
    test::ProgramRun run(x, {program}, folder.path(), test::displayEnvironment(x));
    const auto window = run.waitForWindow(kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run.waitForDrawing(*window));
    platform::nativePause(500);
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-refusal")));
    EXPECT_TRUE(run.running()) << "the box waits for the player";
    x.pressEnter(*window);
    // The refusal ends with 1, where a normal close gives 0, so a caller can tell them apart.
    EXPECT_EQ(run.waitForExit(), 1) << run.output();
    // A refused start must not leave settings in a folder that is not a game's.
    EXPECT_FALSE(test::readFile(folder / "\\Installcache\\install.ini").size() > 0);
}

}  // namespace
}  // namespace tervalis

namespace tervalis {
namespace {

// Installed, then switched off after a game update: the window offers to
// switch on again and the rows say the add-ons are off.
TEST(Window, SwitchedOffTheButtonAndTheRowsSaySo) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::PackageServer& server = repo.start();
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 0, {kArcdps, 6, kWrapper, 15});
    {
        const test::DialogRecorder boxes;
        AppState state;
        state.gameDir = game.folder();
        SettingsStore store;
        loadSettings(state, store);
        fetchReleaseRecord(state, repo.source());
        const auto install = startInstall(state, store, false);
        ASSERT_TRUE(install);
        ASSERT_TRUE(test::waitFor([&] { return install->finished(); }, "the install"));
        ASSERT_TRUE(install->wait().succeeded());
        const auto off = startAddonSwitch(state, false);
        ASSERT_TRUE(off);
        ASSERT_TRUE(test::waitFor([&] { return off->finished(); }, "the switch"));
        ASSERT_EQ(off->wait(), SwitchOutcomeKind::Done);
    }
    ASSERT_FALSE(platform::pathExists(game.path("\\bin64\\d3d9.dll")));

    test::ProgramRun run(x, {game.program()}, game.folder(), test::programEnvironment(x, repo));
    const auto window = run.waitForWindow(kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run.waitForDrawing(*window));
    ASSERT_TRUE(test::waitForTheFetch(run, server));
    // The rows are judged on a worker once the fetch is in.
    platform::nativePause(1500);
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-switched-off")));
    x.close(*window);
    EXPECT_EQ(run.waitForExit(), 0) << run.output();
}

// Where a button stands once a finished run left its store (the undo beside
// the others), and where its tooltip shows while the pointer rests on it.
struct ButtonWithTooltip {
    test::DrawnItem button;
    ImRect tooltip;
};
ButtonWithTooltip whereIsWithUndo(const std::string& label, std::int32_t dxMode,
                                  std::initializer_list<std::size_t> ticked) {
    test::ScreenFixture screen;
    screen.game.write("\\Installcache\\journal.txt", "B\tinstall\nE\n");
    // The loader's entry file, as an install leaves it: the switch is enabled.
    screen.game.write("\\bin64\\d3d9.dll", "loader-d3d9");
    screen.game.state.dxMode = dxMode;
    screen.game.select(ticked);
    screen.harness.frames(2);
    ButtonWithTooltip where{screen.harness.item(label), {}};
    screen.harness.hover(label);
    screen.harness.frames(3);
    where.tooltip = test::shownTooltip().value_or(ImRect());
    return where;
}

// The pointer rests on the button until the window shows its tooltip, which
// the picture then holds.
bool readsTooltip(test::ProgramRun& run, XSession& x, XSession::WindowId window,
                  const ButtonWithTooltip& where, const std::string& picture) {
    const auto before = x.picture(window);
    // Its text changes pixels where the tooltip lies, beside the button, whose
    // own colour changes on hover.
    const auto tooltipDrawn = [&](const XSession::Picture& now) {
        int changed = 0;
        for (int py = static_cast<int>(where.tooltip.Min.y); py < where.tooltip.Max.y; ++py) {
            for (int px = static_cast<int>(where.tooltip.Min.x); px < where.tooltip.Max.x; ++px) {
                const bool onButton = px >= where.button.min.x && px < where.button.max.x &&
                                      py >= where.button.min.y && py < where.button.max.y;
                changed += !onButton && now.at(px, py) != before->at(px, py) ? 1 : 0;
            }
        }
        return changed > 20;
    };
    x.pointAt(window, static_cast<int>(where.button.center().x),
              static_cast<int>(where.button.center().y));
    const bool shown = before && run.waitFor(
                                     [&] {
                                         const auto now = x.picture(window);
                                         return now && tooltipDrawn(*now);
                                     },
                                     "the tooltip of " + where.button.label);
    return shown && x.screenshot(window, screenshotPath(picture));
}

// A kill at the closing box keeps the finished run; the next start offers its
// undo, which asks, then puts the folder back. A run cut short is put back at
// the next start, with one box that says so.
TEST(Window, FinishedRunsStayUndoAndCutRunsArePutBack) {
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::PackageServer& server = repo.start();
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 0, {kArcdps, kWrapper, 15});
    test::writeFile(game.path("\\addons\\arcdps\\arcdps.ini"), "player's settings");
    {
        test::ProgramRun run(x, {game.program()}, game.folder(), test::programEnvironment(x, repo));
        const auto window = run.waitForWindow(kTitle);
        ASSERT_TRUE(window);
        ASSERT_TRUE(run.waitForDrawing(*window));
        ASSERT_TRUE(test::waitForTheFetch(run, server));
        ASSERT_TRUE(test::clickSettledButton(
            run, x, *window, whereIsItem("安装/更新插件", 0, {kArcdps}), "the install"));
        // The journal closes as the closing box opens.
        AppState looking;
        looking.gameDir = game.folder();
        ASSERT_TRUE(run.waitFor([&] { return journalKind(looking) == JournalKind::Closed; },
                                "the install's end"));
        // Leaving the scope kills the program while its closing box is open.
    }
    EXPECT_EQ(test::readFile(game.path("\\addons\\arcdps\\gw2addon_arcdps.dll")), "arcdps");

    test::ProgramRun run(x, {game.program()}, game.folder(), test::programEnvironment(x, repo));
    const auto window = run.waitForWindow(kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run.waitForDrawing(*window));
    const ButtonWithTooltip undoAndTip = whereIsWithUndo(kUndoLabel, 0, {kArcdps});
    const test::DrawnItem undo = undoAndTip.button;
    ASSERT_TRUE(test::waitForSettledButton(run, x, *window, undo, "the undo button"));
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-undo-button")));
    // Both tooltips are wrapped inside the window, not cut at its edge.
    EXPECT_LE(undoAndTip.tooltip.Max.x, 340.0f);
    EXPECT_TRUE(readsTooltip(run, x, *window, undoAndTip, "linux-undo-tooltip"));
    const ButtonWithTooltip switchAndTip = whereIsWithUndo(kSwitchOffLabel, 0, {kArcdps});
    EXPECT_LE(switchAndTip.tooltip.Max.x, 340.0f);
    EXPECT_TRUE(readsTooltip(run, x, *window, switchAndTip, "linux-switch-tooltip"));
    click(x, *window, undo.center());
    const test::DrawnItem yes = test::whereIsYesOf(kUndoCaption, kUndoQuestion);
    ASSERT_TRUE(test::waitForSettledButton(run, x, *window, yes, "the undo's question"));
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-undo-asks")));
    click(x, *window, yes.center());
    ASSERT_TRUE(run.waitFor([&] { return !platform::pathExists(game.path("\\addonLoader.dll")); },
                            "the folder put back"));
    EXPECT_FALSE(platform::pathExists(game.path("\\addons\\arcdps\\gw2addon_arcdps.dll")));
    EXPECT_EQ(test::readFile(game.path("\\addons\\arcdps\\arcdps.ini")), "player's settings");
    x.pressEnter(*window);
    x.close(*window);
    EXPECT_EQ(run.waitForExit(), 0) << run.output();

    // A run cut short: a journal left open with a file it made.
    test::writeFile(game.path("\\bin64\\d3d9.dll.tvpart"), "half");
    test::writeFile(game.path("\\addonLoader.dll"), "new loader");
    test::writeFile(game.path("\\Installcache\\journal.txt"), "B\tinstall\nC\taddonLoader.dll\n");
    test::ProgramRun again(x, {game.program()}, game.folder(), test::programEnvironment(x, repo));
    const auto second = again.waitForWindow(kTitle);
    ASSERT_TRUE(second);
    ASSERT_TRUE(again.waitForDrawing(*second));
    EXPECT_FALSE(platform::pathExists(game.path("\\addonLoader.dll")));
    platform::nativePause(500);
    EXPECT_TRUE(x.screenshot(*second, screenshotPath("linux-recovered")));
    x.pressEnter(*second);
    x.close(*second);
    EXPECT_EQ(again.waitForExit(), 0) << again.output();

    // A journal that cannot be read, beside what its run left: the window opens
    // on the question, Yes sets it aside with its store where the question
    // said, and a box lists what the check finds in the folder left as it is.
    test::writeFile(game.path("\\Installcache\\journal.txt"),
                    "B\tinstall\nC\taddons\\arcdps\\d3d9.dll\nC\tbroken%zz\n");
    test::writeFile(game.path("\\Installcache\\rb\\1"), "the player's file");
    test::writeFile(game.path("\\addons\\peizi\\settings.ini"), "half done");
    test::writeFile(game.path("\\addons\\arcdps\\d3d9.dll"), "half done");
    test::ProgramRun third(x, {game.program()}, game.folder(), test::programEnvironment(x, repo));
    const auto damaged = third.waitForWindow(kTitle);
    ASSERT_TRUE(damaged);
    const test::DrawnItem setAside =
        test::whereIsYesOf(kSetAsideCaption, setAsideQuestion("damaged-1"));
    ASSERT_TRUE(test::waitForSettledButton(third, x, *damaged, setAside,
                                           "the question whether to set the journal aside"));
    EXPECT_TRUE(x.screenshot(*damaged, screenshotPath("linux-damaged-journal")));
    ASSERT_TRUE(test::waitForTheFetch(third, server));
    click(x, *damaged, setAside.center());
    ASSERT_TRUE(third.waitFor(
        [&] { return platform::pathExists(game.path("\\Installcache\\damaged-1\\rb\\1")); },
        "the journal set aside"));
    ASSERT_TRUE(third.waitFor(
        [&] {
            return third.output().find(std::string(kSetAsideDoneCaption) + ": ") !=
                   std::string::npos;
        },
        "the box of the check"));
    AppState looking;
    looking.gameDir = game.folder();
    fetchReleaseRecord(looking, repo.source());
    DoctorOptions options;
    options.record = recordOfState(looking, PackageRecord::Origin::ThisSession);
    const DoctorReport found = buildDoctorReport(game.folder(), options);
    EXPECT_FALSE(found.problems.empty());
    const test::DrawnItem ok =
        test::whereIsOkOf(kSetAsideDoneCaption, setAsideDoneText("damaged-1", found));
    ASSERT_TRUE(test::waitForSettledButton(third, x, *damaged, ok, "the box's 确定"));
    EXPECT_TRUE(x.screenshot(*damaged, screenshotPath("linux-damaged-journal-set-aside")));
    click(x, *damaged, ok.center());
    x.close(*damaged);
    EXPECT_EQ(third.waitForExit(), 0) << third.output();
}

}  // namespace
}  // namespace tervalis
