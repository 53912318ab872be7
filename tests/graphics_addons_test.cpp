/*
 * Runs the plugin install on throwaway game folders and checks which file ends up under which
 * name, how far the progress count gets, and which failures and log lines result. The packages
 * hold short labels instead of real DLLs, so reading a file back tells which package it came from
 * even when several packages compete for a name such as d3d9.dll. Each case builds its own
 * GameFixture, registers packages, sets the selection and state, and only then starts the install,
 * so no case sees another's leftovers. The last test goes through the troubleshooting install
 * instead, where the recorded pauses matter too.
 */
#include <gtest/gtest.h>

#include "install/plan_executor.h"
#include "support/game_fixture.h"
#include "support/release_edit.h"

namespace tervalis {
namespace {

// One table row: the setup first, then what the folder must look like afterwards. Files named in
// neither files nor absent are not checked, so a stray file goes unnoticed until its path is added
// to absent.
struct Placement {
    std::string name;
    // 0 installs for DX9 and 1 for DX11, as the row names say.
    int dxMode;
    // The inverse of the state's overseasClient flag, turned around where the row is applied.
    bool launcher;
    std::vector<std::size_t> selected;
    std::map<std::string, std::string> files;  // relative path -> content
    std::vector<std::string> absent;
    // Compared with failedCount(), which can count one broken item several times; in this table
    // every row expects 0.
    int failures;
    // The expected final progressDone. The rows fit 2 for any run, 1 for each selected item that
    // applies, and 2 more with arcdps: arcdps alone gives 2 + 1 + 2 = 5, and arcdps with three
    // others gives 2 + 4 + 2 = 8. Items ignored in DX11 add nothing, so four selected there, two
    // of them ignored, give 6.
    float progress;
};

// Which file holds which name after a normal install, by mode, edition and selection.
TEST(InstallPlacement, NormalInstallLaysOutTheGameFolder) {
    // The rows mostly settle who owns \bin64\d3d9.dll. With arcdps in DX9 it is the loader, so
    // SweetFX moves to d3d9_chainload.dll and ReShade goes under addons. Without arcdps, d912pxy
    // takes the name and pushes ReShade to \dxgi.dll, while ReShade alone takes it itself. With
    // launcher set, the game folder's own \d3d9.dll is filled as well, or instead when ReShade or
    // SweetFX is alone.
    const std::vector<Placement> cases = {
        {"dx9 nothing selected",
         0,
         false,
         {},
         {{"\\addons\\arcdps\\arcdps_lang.ini", "lang"}},
         {"\\addonLoader.dll", "\\bin64\\d3d9.dll", "\\addons\\d3d9_wrapper",
          "\\addons\\sct\\sct.ini"},
         0,
         2},
        {"dx9 arcdps",
         0,
         false,
         {kArcdps},
         {{"\\addons\\arcdps\\gw2addon_arcdps.dll", "arcdps"},
          {"\\addons\\d3d9_wrapper\\gw2addon_d3d9_wrapper.dll", "wrapper"},
          {"\\bin64\\d3d9.dll", "loader-d3d9"},
          {"\\addonLoader.dll", "addon-loader"}},
         {"\\d3d9.dll", "\\d3d11.dll", "\\dxgi.dll", "\\addons\\arcdps\\d3d9.dll"},
         0,
         5},
        {"dx11 arcdps",
         1,
         false,
         {kArcdps},
         {{"\\d3d11.dll", "loader-d3d11"},
          {"\\dxgi.dll", "loader-dxgi"},
          {"\\addonLoader.dll", "addon-loader"}},
         {"\\bin64\\d3d9.dll", "\\d3d9.dll"},
         0,
         5},
        {"dx9 arcdps launcher",
         0,
         true,
         {kArcdps},
         {{"\\d3d9.dll", "launcher-d3d9"}, {"\\bin64\\d3d9.dll", "loader-d3d9"}},
         {},
         0,
         5},
        {"dx9 arcdps extension d912pxy reshade",
         0,
         false,
         {kArcdps, kSct, kD912pxy, kReshade},
         {{"\\addons\\arcdps\\d3d9_arcdps_sct.dll", "ext-1"},
          {"\\addons\\d912pxy\\gw2addon_d912pxy.dll", "d912pxy-addon"},
          {"\\addons\\d912pxy\\config.ini", "profile-2"},
          {"\\addons\\ReShade64\\gw2addon_ReShade64.dll", "reshade"}},
         {"\\d912pxy"},
         0,
         8},
        {"dx9 d912pxy reshade without arcdps",
         0,
         false,
         {kD912pxy, kReshade},
         {{"\\d912pxy\\config.ini", "profile-2"},
          {"\\bin64\\d3d9.dll", "d912pxy-d3d9"},
          {"\\dxgi.dll", "reshade"}},
         {"\\addons\\d912pxy", "\\addonLoader.dll", "\\addons\\d3d9_wrapper"},
         0,
         4},
        {"dx9 d912pxy reshade without arcdps launcher",
         0,
         true,
         {kD912pxy, kReshade},
         {{"\\d3d9.dll", "launcher-d3d9"},
          {"\\bin64\\d3d9.dll", "d912pxy-d3d9"},
          {"\\dxgi.dll", "reshade"}},
         {},
         0,
         4},
        {"dx9 reshade alone",
         0,
         false,
         {kReshade},
         {{"\\bin64\\d3d9.dll", "reshade"}},
         {"\\dxgi.dll", "\\bin64\\gw2addon_ReShade64.dll"},
         0,
         3},
        {"dx9 reshade alone launcher",
         0,
         true,
         {kReshade},
         {{"\\d3d9.dll", "reshade"}},
         {"\\dxgi.dll"},
         0,
         3},
        {"dx9 sweetfx",
         0,
         false,
         {kSweetFx},
         {{"\\bin64\\d3d9.dll", "sweetfx-d3d9"}, {"\\bin64\\dxgi.dll", "sweetfx-dxgi"}},
         {},
         0,
         3},
        {"dx9 sweetfx launcher",
         0,
         true,
         {kSweetFx},
         {{"\\d3d9.dll", "sweetfx-d3d9"}, {"\\dxgi.dll", "sweetfx-dxgi"}},
         {},
         0,
         3},
        {"dx9 sweetfx beside the loader keeps its own name",
         0,
         false,
         {kArcdps, kSweetFx},
         {{"\\bin64\\d3d9.dll", "loader-d3d9"},
          {"\\bin64\\d3d9_chainload.dll", "sweetfx-d3d9"},
          {"\\bin64\\dxgi.dll", "sweetfx-dxgi"}},
         {},
         0,
         6},
        {"dx11 reshade without arcdps",
         1,
         false,
         {kReshade},
         {{"\\dxgi.dll", "reshade"}},
         {"\\addons\\ReShade64"},
         0,
         3},
        {"dx11 arcdps reshade, d912pxy and sweetfx ignored",
         1,
         false,
         {kArcdps, kReshade, kD912pxy, kSweetFx},
         {{"\\addons\\ReShade64\\gw2addon_ReShade64.dll", "reshade"},
          {"\\d3d11.dll", "loader-d3d11"}},
         {"\\addons\\d912pxy", "\\d912pxy", "\\bin64\\d3d9.dll", "\\bin64\\dxgi.dll"},
         0,
         6},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        game.addStandardPackages();
        game.state.dxMode = c.dxMode;
        game.state.overseasClient = !c.launcher;
        // Selections add up over the calls: the row with four positions expects files from all
        // four.
        for (std::size_t position : c.selected) {
            game.select({position});
        }
        // Leftovers of an earlier install that this run must remove.
        game.write("\\addons\\sct\\sct.ini", "old");
        // Without these planted files the DX11 row that lists both d912pxy folders as absent would
        // pass even if the install removed nothing.
        if (c.dxMode == 1) {
            game.write("\\addons\\d912pxy\\config.ini", "old");
            game.write("\\d912pxy\\config.ini", "old");
        }
        const InstallResult result = installPlugins(game.run(), *game.state.release());

        // EXPECT rather than ASSERT, so one misplaced file does not hide the others in the same
        // row.
        for (const auto& [relative, content] : c.files) {
            EXPECT_EQ(game.read(relative), content) << relative;
        }
        for (const std::string& relative : c.absent) {
            EXPECT_FALSE(game.exists(relative)) << relative;
        }
        // Neither folder may remain under addons whatever was selected, so this is checked for
        // every row and not listed in the table.
        EXPECT_FALSE(game.exists("\\addons\\peizi"));
        EXPECT_FALSE(game.exists("\\addons\\chajian"));
        // Exact comparison of floats works here because the expected values are small whole
        // numbers.
        EXPECT_EQ(game.state.progressDone, c.progress);
        EXPECT_EQ(result.failedCount(), c.failures);
    }
}

// A config.ini inside the package wins over the chosen profile: with profile 1 the installed file
// reads "packaged" if the package brought one, else "profile-1".
TEST(InstallPlacement, D912pxyProfileIsCopiedOnlyWithoutConfig) {
    for (const bool configInPackage : {false, true}) {
        test::GameFixture game;
        game.addStandardPackages();
        std::vector<test::ZipEntrySpec> package = {
            {"d912pxy/gw2addon_d912pxy.dll", "d912pxy-addon"},
            {"d912pxy/dll/release/d3d9.dll", "d912pxy-d3d9"}};
        if (configInPackage) {
            package.push_back({"d912pxy/config.ini", "packaged"});
        }
        // Has to follow addStandardPackages, so that this package is the one in effect for
        // d912pxy.
        game.addPackage(kD912pxy, package);
        game.select({kArcdps, kD912pxy});
        game.state.d912pxyProfile = 1;
        installPlugins(game.run(), *game.state.release());
        EXPECT_EQ(game.read("\\addons\\d912pxy\\config.ini"),
                  configInPackage ? "packaged" : "profile-1");
        // Both lines are expected in both cases, so the log reports the configuration as installed
        // even when no profile was copied.
        EXPECT_NE(game.log().find("D912PXY帧率插件配置文件已安装\r\nD912PXY帧率插件已安装\r\n"),
                  std::string::npos);
    }
}

// A saved profile that is none of the three copies no config.ini: the item
// still fails, and the log says what to choose instead of asking for a retry.
TEST(InstallPlacement, D912pxyWithAnUnknownProfileSaysWhatToChoose) {
    // d912pxy goes to a different folder with arcdps than without, and both ways must report the
    // bad profile alike.
    for (const bool arcdps : {true, false}) {
        SCOPED_TRACE(arcdps ? "as a loader add-on" : "on its own");
        test::GameFixture game;
        game.addStandardPackages();
        game.select({kD912pxy});
        if (arcdps) {
            game.select({kArcdps});
        }
        game.state.d912pxyProfile = -7;
        const InstallResult result = installPlugins(game.run(), *game.state.release());
        // Comparing the whole list also proves that the item is listed once and that arcdps, when
        // selected, does not fail along with it.
        EXPECT_EQ(result.failedItems, std::vector<std::string>{"D912pxy插件"});
        const std::string log = game.log();
        EXPECT_NE(log.find("D912PXY帧率插件配置文件未安装:保存的配置档位不是4+16G、8+16G、低配置中"
                           "的一个,请在主界面选择其中一个档位后重新安装\r\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("配置文件未安装,请重试"), std::string::npos);
        // The plugin's own installed line still appears, so an item can be in failedItems and have
        // a success line in the log.
        EXPECT_NE(log.find("D912PXY帧率插件已安装\r\n"), std::string::npos);
    }
}

TEST(InstallPlacement, BrokenGraphicsPackagesCountEveryFailedCheck) {
    // failures counts failed checks, not items: one missing package gives 3 for d912pxy, and
    // ReShade beside arcdps gives 1 in DX9 but 2 in DX11.
    struct Case {
        std::string name;
        std::vector<std::size_t> selected;
        int dxMode;
        int failures;
    };
    // A missing package: d912pxy fails its extraction, its config and its DLL; ReShade
    // with arcdps in DX9 counts only its check; without arcdps its extraction too.
    const std::vector<Case> cases = {
        {"d912pxy as add-on", {kArcdps, kD912pxy}, 0, 3},
        {"reshade dx9 with arcdps", {kArcdps, kReshade}, 0, 1},
        {"reshade dx9 alone", {kReshade}, 0, 2},
        {"reshade dx11 with arcdps", {kArcdps, kReshade}, 1, 2},
        {"sweetfx", {kSweetFx}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        game.addStandardPackages();
        // Done after the standard packages are in place, so only these three rows lose their
        // package. arcdps keeps its own and adds nothing to the counts.
        test::changeRelease(game.state, [](Release& release) {
            for (std::size_t position : {kD912pxy, kReshade, kSweetFx}) {
                release.rows[position].remoteFileName = "missing.zip";
            }
        });
        game.state.dxMode = c.dxMode;
        for (std::size_t position : c.selected) {
            game.select({position});
        }
        EXPECT_EQ(installPlugins(game.run(), *game.state.release()).failedCount(), c.failures);
    }
}

TEST(InstallPlacement, TroubleshootReshadeWaitsAndRenames) {
    for (const bool packageHoldsDxgi : {false, true}) {
        test::GameFixture game;
        game.addStandardPackages();
        if (packageHoldsDxgi) {
            // The label differs from the standard package's "reshade", which shows whether
            // \dxgi.dll came straight from the package or through the rename.
            game.addPackage(kReshade, {{"dxgi.dll", "reshade-dxgi"}});
        }
        game.select({kReshade});
        const InstallResult result = installPluginsTroubleshoot(game.run(), *game.state.release());
        EXPECT_EQ(result.failedCount(), 0);
        EXPECT_EQ(game.read("\\dxgi.dll"), packageHoldsDxgi ? "reshade-dxgi" : "reshade");
        // After the cleanup's pause: found in the first attempt when the package
        // has the file, else after one rename.
        const std::vector<int> expectedPauses =
            packageHoldsDxgi ? std::vector<int>{1000, 200} : std::vector<int>{1000, 200, 100};
        // The whole sequence is compared, so an extra or missing wait fails the test even when the
        // right file is in place.
        EXPECT_EQ(game.pauses.pauses(), expectedPauses);
        const std::string log = game.log();
        // Searched as one string, so the three lines must follow each other directly, with the
        // temporary folder deleted after ReShade is finished.
        EXPECT_NE(log.find("布置配置和字体文件完成\r\nReShade插件安装完成\r\n删除临时目录\r\n"),
                  std::string::npos)
            << log;
    }
}

}  // namespace
}  // namespace tervalis
