// loadSettings on arbitrary install.ini bytes, then saveSettings, then a second
// load into a fresh state: both loads must give the same options and ticks.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sandbox.h"
#include "state/file_basics.h"
#include "state/settings.h"

namespace {

using namespace tervalis;

std::string options(const AppState& state) {
    std::string text = std::to_string(state.dxMode.load()) + " " +
                       std::to_string(state.d912pxyProfile.load()) + " " +
                       (state.showOrderPuzzle ? "puzzle" : "no-puzzle");
    for (const PluginEntry& row : state.plugins) {
        text += row.selected ? " 1" : " 0";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string game = fuzz::sandbox();
    AppState first;
    first.gameDir = game;
    createDirectories(gamePath(first, "\\Installcache"));
    fuzz::writeBytes(gamePath(first, "\\Installcache\\install.ini"), data, size);
    SettingsStore firstStore;
    loadSettings(first, firstStore);
    saveSettings(first, firstStore);

    AppState second;
    second.gameDir = game;
    SettingsStore secondStore;
    loadSettings(second, secondStore);
    if (options(first) != options(second)) {
        fuzz::fail("loaded " + options(first) + ", saved and loaded " + options(second));
    }
    return 0;
}
