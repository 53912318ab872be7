#pragma once

#include <string>
#include <vector>

#include "app/screen.h"
#include "screen_harness.h"
#include "support/game_fixture.h"

namespace tervalis::test {

// The main screen of a game folder, drawn headless. What the program does
// outside the window is recorded: message boxes (the game fixture's recorder),
// opened web addresses and the date gate's end of the program.
struct ScreenFixture {
    explicit ScreenFixture(Glyphs glyphs = Glyphs::FullRanges)
        : screen(
              game.state, settings, RemoteSource{},
              [this](const std::string& url) {
                  opened.push_back(url);
                  return true;
              },
              [this](int code) { endedWith.push_back(code); }),
          harness([this] { app::drawPanel(screen); }, glyphs) {
        game.state.showOrderPuzzle = false;
    }

    GameFixture game;
    SettingsStore settings;
    std::vector<std::string> opened;
    std::vector<int> endedWith;
    app::Screen screen;
    ScreenHarness harness;
};

}  // namespace tervalis::test
