/*
 * Builds a game folder inside a temporary directory tree, copies the program into it and saves
 * settings there, so that a test can start the program from a known state.
 */
#include "sample_game.h"

#include <filesystem>

#include "platform/platform.h"
#include "state/file_basics.h"
#include "state/settings.h"
#include "support/files.h"
#include "support/pe_builder.h"

namespace tervalis::test {

std::string copyProgramTo(const std::string& program, const std::string& folder) {
    const std::filesystem::path target =
        std::filesystem::path(folder) / std::filesystem::path(program).filename();
    std::filesystem::copy_file(program, target);
    return target.string();
}

// folder_ is made from root_, which works because the class declares root_ first and members are
// initialized in that order.
SampleGame::SampleGame(const std::string& program, std::int32_t dxMode,
                       std::initializer_list<std::size_t> ticked)
    : folder_(root_ / "\\drive_c\\Games\\Guild Wars 2") {
    createDirectories(folder_);
    createDirectories(root_ / "\\drive_c\\windows\\system32");
    writeFile(root_ / "\\drive_c\\windows\\system32\\vcruntime140.dll",
              peWithProductVersion("14.29.30133.0"));
    writeFile(path("\\Gw2-64.exe"), "game");
    program_ = copyProgramTo(program, folder_);

    AppState state;
    state.gameDir = folder_;
    state.dxMode = dxMode;
    state.showOrderPuzzle = false;
    // Every row is cleared before the given ones are ticked, so the catalogue's own defaults
    // cannot leak in: {kArcdps} leaves that row alone selected.
    for (PluginEntry& row : state.plugins) {
        row.selected = false;
    }
    for (std::size_t position : ticked) {
        state.plugins[position].selected = true;
    }
    SettingsStore store;
    createDirectories(path("\\Installcache"));
    saveSettings(state, store);
}

std::string SampleGame::path(const std::string& relative) const {
    return folder_ + platform::nativePath(relative);
}

}  // namespace tervalis::test
