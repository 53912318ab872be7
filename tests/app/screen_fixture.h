#pragma once

#include <string>
#include <vector>

#include "app/screen.h"
#include "screen_harness.h"
#include "state/game_record.h"
#include "support/game_fixture.h"
#include "support/wait.h"

namespace tervalis::test {

// The main screen of a game folder, drawn headless. What the program does
// outside the window is recorded: message boxes (the game fixture's recorder),
// opened web addresses and the date gate's end of the program. Boxes a test
// puts in `boxes` are drawn over the panel, as the window draws its own.
struct ScreenFixture {
    explicit ScreenFixture(Glyphs glyphs = Glyphs::FullRanges)
        : screen(
              game.state, settings, RemoteSource{},
              [this](const std::string& url) {
                  opened.push_back(url);
                  return true;
              },
              [this](int code) { endedWith.push_back(code); }),
          harness(
              [this] {
                  app::drawPanel(screen);
                  app::drawDialogs(boxes, boxButtons, screen.clock());
              },
              glyphs) {
        game.state.showOrderPuzzle = false;
        // The harness's frames take no time: buttons act at once, but in the
        // settle's own tests, which move the screen's clock.
        screen.settled = SettledButtons(SettledButtons::Clock::duration::zero());
        boxButtons = screen.settled;
    }

    // Gw2-64.exe as the last install recorded it, or updated since; the screen
    // looks again, as after a run, and its next frames show what it found.
    void changeTheGame(bool updated) {
        game.write("\\Gw2-64.exe", "game");
        recordGameVersion(game.state);
        if (updated) {
            game.write("\\Gw2-64.exe", "the game, updated");
        }
        ++game.state.folderChanges;
        waitFor([&] { return screen.gameChange.noticeShown() == updated; }, "the game's look",
                kWaitLimit, [&] { harness.frame(); });
    }

    GameFixture game;
    SettingsStore settings;
    std::vector<std::string> opened;
    std::vector<int> endedWith;
    app::Screen screen;
    DialogQueue boxes;
    SettledButtons boxButtons;
    ScreenHarness harness;
};

}  // namespace tervalis::test
