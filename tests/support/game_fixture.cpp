/*
 * Builds a throwaway game folder on disk together with an AppState that points at it, so that
 * install code can run against real files. Packages go in as ZIP archives under Installcache, and
 * the state's release is edited to name them, which ties each plugin row to its cached archive.
 * Tests add packages first, then have their digests recorded if wanted, and select rows. The file
 * helpers take paths relative to the game folder, starting with a backslash as in
 * "\\Installcache".
 */
#include "support/game_fixture.h"

#include "install/placement.h"
#include "platform/platform.h"
#include "shell/player_dialogs.h"
#include "state/file_basics.h"
#include "state/md5.h"
#include "support/files.h"
#include "support/log.h"
#include "support/release_edit.h"

namespace tervalis::test {

GameFixture::GameFixture() {
    state.gameDir = dir.path();
    writeFile(path("\\Gw2-64.exe"), "game");
    createDirectories(path("\\Installcache"));
    // Clears whatever selection a fresh state brings, so that the rows selected afterwards are the
    // ones a test picks through select().
    for (PluginEntry& row : state.plugins) {
        row.selected = false;
    }
}

// The same position indexes both the state's plugins and the release's rows, while the default
// archive name comes from the row's id: id 7 gives "row7.zip".
void GameFixture::addPackage(std::size_t position, const std::vector<ZipEntrySpec>& entries,
                             const std::string& fileName) {
    PluginEntry& row = state.plugins[position];
    const std::string name = fileName.empty() ? "row" + std::to_string(row.id) + ".zip" : fileName;
    changeRelease(state, [&](Release& release) { release.rows[position].remoteFileName = name; });
    addCachedFile(name, entries);
}

void GameFixture::addCachedFile(const std::string& name, const std::vector<ZipEntrySpec>& entries) {
    writeZip(path("\\Installcache\\" + name), entries);
}

void GameFixture::addStandardPackages(const std::string& padding) {
    // Takes the entries by value and returns the changed copy. Names ending in '/' are folders and
    // get no padding; back() needs every name to be non-empty.
    const auto padded = [&padding](std::vector<ZipEntrySpec> entries) {
        for (ZipEntrySpec& entry : entries) {
            if (entry.name.back() != '/') {
                entry.data += padding;
            }
        }
        return entries;
    };
    addPackage(kConfigurationRow,
               padded({{"arcdps_font.ttf", "font"},
                       {"arcdps_lang.ini", "lang"},
                       {"arcdps_table_lang.ini", "table-lang"},
                       {"fanzhengmiaowu.ttf", "sct-font"},
                       {"lang.ini", "sct-lang-ini"},
                       {"sct.ini", "sct-ini"},
                       {"lang.json", "lang-json"},
                       {"sct.json", "sct-json"},
                       {"d3d11.dll", "loader-d3d11"},
                       {"dxgi.dll", "loader-dxgi"},
                       {"d3d9.dll", "loader-d3d9"},
                       {"addonLoader.dll", "addon-loader"},
                       {"4_16_config.ini", "profile-0"},
                       {"8_16_config.ini", "profile-1"},
                       {"low_config.ini", "profile-2"}}),
               "peizi.zip");
    // Several packages hold a d3d9.dll, so the contents differ: "arcdps" here, "loader-d3d9" in
    // peizi.zip.
    addPackage(kArcdps, padded({{"d3d9.dll", "arcdps"}}));
    for (std::size_t position = kArcdps + 1; position <= kLastArcdpsExtension; ++position) {
        const PluginEntry& row = state.plugins[position];
        addPackage(position, padded({{row.fileName, "ext-" + std::to_string(row.id)}}));
    }
    const std::vector<ZipEntrySpec> d912pxy =
        padded({{"d912pxy/"},
                {"d912pxy/gw2addon_d912pxy.dll", "d912pxy-addon"},
                {"d912pxy/dll/release/d3d9.dll", "d912pxy-d3d9"}});
    addPackage(kD912pxy, d912pxy, "d912pxy.zip");
    addPackage(kReshade, padded({{"gw2addon_ReShade64.dll", "reshade"}}));
    addPackage(kSweetFx,
               padded({{"d3d9_chainload.dll", "sweetfx-d3d9"}, {"dxgi.dll", "sweetfx-dxgi"}}));
    addPackage(kLauncherD3d9, padded({{"wgd3d9.dll", "launcher-d3d9"}}));
    addPackage(kWrapper, padded({{"gw2addon_d3d9_wrapper.dll", "wrapper"}}));
}

void GameFixture::nameCachedDigests() {
    // Reads the archives as they are on disk now, so it belongs after the packages are added; one
    // rewritten later keeps its old digest here. Rows without a file name are skipped, and a
    // digest that cannot be computed becomes "".
    changeRelease(state, [this](Release& release) {
        for (ReleaseRow& row : release.rows) {
            if (!row.remoteFileName.empty()) {
                row.expectedMd5 = md5OfFile(packagePath(state, row)).value_or("");
            }
        }
    });
}

void GameFixture::select(std::initializer_list<std::size_t> positions) {
    for (std::size_t position : positions) {
        state.plugins[position].selected = true;
    }
}

bool GameFixture::exists(const std::string& relative) const {
    return platform::pathExists(path(relative));
}

std::string GameFixture::read(const std::string& relative) const {
    return readFile(path(relative));
}

void GameFixture::write(const std::string& relative, const std::string& content) const {
    writeFile(path(relative), content);
}

std::string GameFixture::log() const {
    return logAfterConstruction(state);
}

RunContext GameFixture::run() {
    return RunContext(state, nullptr, playerDialogs());
}

const Dialog& GameFixture::lastDialog() const {
    // The list is kept in a member so that the returned reference outlives this call; the next
    // call replaces it, so copy the dialog to compare two. With no dialog recorded, an empty one
    // is returned.
    lastDialogs_ = dialogs.dialogs();
    static const Dialog kNone{};
    return lastDialogs_.empty() ? kNone : lastDialogs_.back();
}

}  // namespace tervalis::test
