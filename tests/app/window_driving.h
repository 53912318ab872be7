#pragma once

#include <imgui.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "package_server.h"
#include "program_run.h"
#include "screen_harness.h"
#include "support/package_repo.h"
#include "x_session.h"

namespace tervalis::test {

// What the tests of the real window share: its title and where its items are.
inline constexpr const char* kTitle = "Tervalis" TERVALIS_PRODUCT_VERSION;

// Where the real window shows an item: the same screen drawn headless, with the
// same fonts and the same options, the recovery buttons when the fetch failed
// and the game's notice when the game was updated since the last install.
DrawnItem whereIsItem(const std::string& label, std::int32_t dxMode,
                      std::initializer_list<std::size_t> ticked, bool fetchFailed = false,
                      bool gameChanged = false);
// Its centre, for check boxes, radio buttons and tabs, which take a click at once.
ImVec2 whereIs(const std::string& label, std::int32_t dxMode,
               std::initializer_list<std::size_t> ticked, bool fetchFailed = false,
               bool gameChanged = false);
void click(XSession& x, XSession::WindowId window, ImVec2 at);
// The game-patch day's screens, arcdps ticked and installed: 停用插件 beside
// the date gate's buttons under the game's notice, and 撤销上次操作 after the
// install that switched the add-ons on again.
DrawnItem whereIsTheGateDaysSwitch();
DrawnItem whereIsTheUndoAfterTheUpdate();
// The colour of a catalogue row's bar while it shows the row's state, read
// near the bar's start on the line of the row's check box `row`.
std::array<int, 3> rowBarColour(XSession& x, XSession::WindowId window, const DrawnItem& row);
// The bars' colours the window gives the rows' states, as a player tells them.
bool amberBar(const std::array<int, 3>& rgb);
bool greenBar(const std::array<int, 3>& rgb);

// Where the window's own box shows its "是" button for this question.
DrawnItem whereIsYesOf(const std::string& caption, const std::string& question);
// Where the window's own box shows its "确定" button for this message.
DrawnItem whereIsOkOf(const std::string& caption, const std::string& text);
// True once the real window shows the button's frame (in the button's colour)
// from the top to the bottom of where the headless screen puts it, and not
// beyond: another button in a layout not yet moved does not count.
bool showsButton(XSession& x, XSession::WindowId window, const DrawnItem& button);
// A button takes a click only once it has stood still for the settle time:
// this waits until the window shows it, then that long.
bool waitForSettledButton(ProgramRun& run, XSession& x, XSession::WindowId window,
                          const DrawnItem& button, const std::string& what);
// The same, then clicks it.
bool clickSettledButton(ProgramRun& run, XSession& x, XSession::WindowId window,
                        const DrawnItem& button, const std::string& what);

// What the real window shows, read from its pixels. The help tab's link
// buttons are where the headless screen puts them, in the button's colour.
bool showsHelpLinks(XSession& x, XSession::WindowId window);
// The game's notice is on the screen: its colour is no other text's.
bool showsTheGameNotice(XSession& x, XSession::WindowId window);
// The log tab shows a log that scrolls: the wheel moves it off its end, and
// back down the view follows the end again, as before.
bool showsAScrollingLog(ProgramRun& run, XSession& x, XSession::WindowId window);

// A picture's path in the build folder, for a person to look at.
std::string screenshotPath(const std::string& name);

// The test's display for a program to show its window on.
std::vector<std::string> displayEnvironment(const XSession& x);
// The display and the local package server, as the program reads them.
std::vector<std::string> programEnvironment(const XSession& x, const PackageRepo& repo);

// The release record has been served; applying it takes the program a moment.
bool waitForTheFetch(ProgramRun& run, const tools::PackageServer& server,
                     std::chrono::milliseconds limit = kWindowLimit);

}  // namespace tervalis::test
