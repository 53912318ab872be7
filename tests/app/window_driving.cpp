#include "window_driving.h"

#include <filesystem>
#include <functional>

#include "app/screen.h"
#include "platform/platform.h"
#include "screen_fixture.h"
#include "screen_harness.h"
#include "shell/addon_switch.h"
#include "shell/recovery.h"
#include "shell/settled_buttons.h"

namespace tervalis::test {

DrawnItem whereIsItem(const std::string& label, std::int32_t dxMode,
                      std::initializer_list<std::size_t> ticked, bool fetchFailed,
                      bool gameChanged) {
    ScreenFixture screen;
    screen.game.state.dxMode = dxMode;
    screen.game.state.fetchStatus = fetchFailed ? FetchStatus::RequestFailed : FetchStatus::Fine;
    screen.game.select(ticked);
    if (gameChanged) {
        // The notice shows while there are add-ons to switch off.
        screen.game.write("\\bin64\\d3d9.dll", "loader-d3d9");
        screen.changeTheGame(true);
    }
    // A tab bar lays its tabs out in its second frame.
    screen.harness.frames(2);
    return screen.harness.item(label);
}

ImVec2 whereIs(const std::string& label, std::int32_t dxMode,
               std::initializer_list<std::size_t> ticked, bool fetchFailed, bool gameChanged) {
    return whereIsItem(label, dxMode, ticked, fetchFailed, gameChanged).center();
}

void click(XSession& x, XSession::WindowId window, ImVec2 at) {
    x.click(window, static_cast<int>(at.x), static_cast<int>(at.y));
}

namespace {

// Where the real window shows an item on a screen set up by `setUp` as the
// window's will be: a date gate, the game's notice, files in the folder.
DrawnItem whereIsOn(const std::string& label,
                    const std::function<void(ScreenFixture& screen)>& setUp) {
    ScreenFixture screen;
    setUp(screen);
    screen.harness.frames(2);
    return screen.harness.item(label);
}

}  // namespace

DrawnItem whereIsTheGateDaysSwitch() {
    return whereIsOn(kSwitchOffLabel, [](ScreenFixture& s) {
        s.game.select({kArcdps});
        s.game.state.dateGateActive = true;
        s.changeTheGame(true);
        s.game.write("\\bin64\\d3d9.dll", "loader-d3d9");
    });
}

DrawnItem whereIsTheUndoAfterTheUpdate() {
    return whereIsOn(kUndoLabel, [](ScreenFixture& s) {
        s.game.select({kArcdps});
        s.game.write("\\Installcache\\journal.txt", "B\tinstall\nE\n");
        s.game.write("\\bin64\\d3d9.dll", "loader-d3d9");
    });
}

std::array<int, 3> rowBarColour(XSession& x, XSession::WindowId window, const DrawnItem& row) {
    // The bars start past the widest row's name; their captions stand at their
    // right end, so this point shows the fill.
    constexpr int kBarStartX = 195;
    const auto shot = x.picture(window);
    if (!shot) {
        return {0, 0, 0};
    }
    return shot->at(kBarStartX, static_cast<int>(row.center().y));
}

bool amberBar(const std::array<int, 3>& rgb) {
    return rgb[0] > 170 && rgb[1] > 100 && rgb[1] < 160 && rgb[2] < 60;
}

bool greenBar(const std::array<int, 3>& rgb) {
    return rgb[1] > 110 && rgb[0] < 80 && rgb[2] < 90;
}

namespace {

DrawnItem helpTabItem(const std::string& label) {
    ScreenFixture screen;
    screen.harness.frames(2);
    screen.harness.click("帮助");
    screen.harness.frames(2);
    return screen.harness.item(label);
}

// The dark style's button colour over the window's background: clearly blue.
bool buttonColoured(const std::array<int, 3>& rgb) {
    return rgb[2] > 80 && rgb[2] - rgb[0] > 40;
}

}  // namespace

namespace {

// Where the window's own box shows a button, once asked for by `ask`.
DrawnItem whereIsInBox(const std::function<void(const platform::DialogHandler&)>& ask,
                       const std::string& button) {
    DialogQueue dialogs;
    SettledButtons settled;
    ScreenHarness harness(
        [&] { app::drawDialogs(dialogs, settled, SettledButtons::Clock::now()); });
    ask(dialogs.handler());
    // A popup that sizes itself to its text needs a frame to do so.
    harness.frames(2);
    return harness.item(button);
}

// The game's notice at full strength or nearly: amber, which no other text is.
bool noticeColoured(const std::array<int, 3>& rgb) {
    const int red = rgb[0];
    return red >= 200 && rgb[1] * 10 >= red * 7 && rgb[1] * 100 <= red * 88 &&
           rgb[2] * 10 <= red * 4;
}

}  // namespace

DrawnItem whereIsYesOf(const std::string& caption, const std::string& question) {
    return whereIsInBox(
        [&](const platform::DialogHandler& boxes) {
            boxes.askYesNoThen(caption, question, [](bool) {});
        },
        "是");
}

DrawnItem whereIsOkOf(const std::string& caption, const std::string& text) {
    return whereIsInBox(
        [&](const platform::DialogHandler& boxes) { boxes.messageThen(caption, text, [] {}); },
        "确定");
}

bool showsTheGameNotice(XSession& x, XSession::WindowId window) {
    const auto shot = x.picture(window);
    if (!shot) {
        return false;
    }
    int coloured = 0;
    for (int y = 0; y < shot->height; ++y) {
        for (int px = 0; px < shot->width; ++px) {
            coloured += noticeColoured(shot->at(px, y)) ? 1 : 0;
        }
    }
    // A few dozen of its glyphs' pixels, not a stray one.
    return coloured >= 20;
}

bool showsButton(XSession& x, XSession::WindowId window, const DrawnItem& button) {
    const auto shot = x.picture(window);
    // Inside the frame, left of the label.
    const int px = static_cast<int>(button.min.x) + 2;
    const int top = static_cast<int>(button.min.y);
    const int bottom = static_cast<int>(button.max.y) - 1;
    if (!shot || top < 2 || px >= shot->width || bottom + 2 >= shot->height) {
        return false;
    }
    return buttonColoured(shot->at(px, top + 1)) && buttonColoured(shot->at(px, bottom - 1)) &&
           !buttonColoured(shot->at(px, top - 2)) && !buttonColoured(shot->at(px, bottom + 2));
}

bool waitForSettledButton(ProgramRun& run, XSession& x, XSession::WindowId window,
                          const DrawnItem& button, const std::string& what) {
    if (!run.waitFor([&] { return showsButton(x, window, button); }, what)) {
        return false;
    }
    platform::nativePause(static_cast<int>(kSettleTime.count()));
    return true;
}

bool clickSettledButton(ProgramRun& run, XSession& x, XSession::WindowId window,
                        const DrawnItem& button, const std::string& what) {
    if (!waitForSettledButton(run, x, window, button, what)) {
        return false;
    }
    click(x, window, button.center());
    return true;
}

bool showsHelpLinks(XSession& x, XSession::WindowId window) {
    const auto shot = x.picture(window);
    if (!shot) {
        return false;
    }
    for (const char* label : {"前往ARCDPS作者网站", "前往Reshade官方网站"}) {
        // Inside the button's frame, left of its text.
        const DrawnItem link = helpTabItem(label);
        const int px = static_cast<int>(link.min.x) + 2;
        const int py = static_cast<int>(link.center().y);
        if (px >= shot->width || py >= shot->height || !buttonColoured(shot->at(px, py))) {
            return false;
        }
    }
    return true;
}

bool showsAScrollingLog(ProgramRun& run, XSession& x, XSession::WindowId window) {
    const auto size = x.size(window);
    const int cx = size ? size->first / 2 : 0;
    const int cy = size ? size->second / 2 : 0;
    // The pointer rests over the log first: a tab it leaves changes colour.
    x.scroll(window, cx, cy, 0);
    std::optional<XSession::Picture> atEnd;
    const bool settled = run.waitFor(
        [&] {
            auto now = x.picture(window);
            const bool same = now && atEnd && *now == *atEnd;
            atEnd = std::move(now);
            return same;
        },
        "the window to settle");
    if (!settled) {
        return false;
    }
    x.scroll(window, cx, cy, 3);
    const bool moved =
        run.waitFor([&] { return !(x.picture(window) == atEnd); }, "the log to scroll up");
    x.scroll(window, cx, cy, -100);
    return moved &&
           run.waitFor([&] { return x.picture(window) == atEnd; }, "the log back at its end");
}

std::string screenshotPath(const std::string& name) {
    std::filesystem::create_directories(TERVALIS_SCREENSHOT_DIR);
    return std::string(TERVALIS_SCREENSHOT_DIR) + "/" + name + ".png";
}

// Mesa's software renderer draws on one thread: its worker threads are not
// ours to check under ThreadSanitizer and add nothing here. Its shader cache
// would write into the home folder. GLFW unloads libGL and the X extension
// libraries as the program ends; the few blocks only their globals pointed at
// then look lost to the leak checker of a sanitized build (none are with the
// unloading skipped), so the program's own end is checked for leaks by the
// tests that build its state, not here.
std::vector<std::string> displayEnvironment(const XSession& x) {
    return {"DISPLAY=" + x.name(), "LP_NUM_THREADS=0", "MESA_SHADER_CACHE_DISABLE=true",
            "ASAN_OPTIONS=detect_leaks=0"};
}

std::vector<std::string> programEnvironment(const XSession& x, const PackageRepo& repo) {
    const RemoteSource source = repo.source();
    std::vector<std::string> environment = displayEnvironment(x);
    environment.insert(
        environment.end(),
        {"TERVALIS_SERVICE_URL=" + source.serviceUrl, "TERVALIS_OWNER=" + source.owner,
         "TERVALIS_REPO=" + source.repo, "TERVALIS_ACCESS_TOKEN=" + source.accessToken,
         "TERVALIS_ARCHIVE_URL=" + source.archiveUrl});
    return environment;
}

bool waitForTheFetch(ProgramRun& run, const tools::PackageServer& server,
                     std::chrono::milliseconds limit) {
    if (!run.waitFor([&] { return server.releaseRequests() > 0; }, "the program's release fetch",
                     limit)) {
        return false;
    }
    platform::nativePause(1000);
    return true;
}

}  // namespace tervalis::test
