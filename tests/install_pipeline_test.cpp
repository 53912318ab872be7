/*
 * Runs installs end to end on a folder built by the test fixture and compares what they leave
 * behind: file contents, log text, dialogs, recorded pauses and progress. A test first fills the
 * package cache, then sets selection, client and obstacles, and installs last, because the install
 * works on whatever the fixture holds at that moment. Most go through installAndReport, which also
 * produces the closing dialog that lastDialog() is then expected to return. Packages carry short
 * marker strings as file contents, so reading a placed file back tells which source it came from.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "install/placement.h"
#include "install/plan_executor.h"
#include "remote/download_manager.h"
#include "shell/install_flow.h"
#include "state/support_groups.h"
#include "support/game_fixture.h"
#include "support/release_edit.h"

namespace tervalis {
namespace {

// The install and its closing box, as the install flow ends them.
InstallResult installAndReport(test::GameFixture& game, bool troubleshoot = false) {
    const InstallResult result = troubleshoot
                                     ? installPluginsTroubleshoot(game.run(), *game.state.release())
                                     : installPlugins(game.run(), *game.state.release());
    // The report needs the finished result, so it comes second. Tests that check the closing
    // dialog or the final log lines depend on this call, while the returned result serves those
    // that check failedItems.
    reportInstallResult(game.state, result);
    return result;
}

std::vector<int> repeated(int value, int count) {
    // The parentheses matter: braces would build a two-element vector of count and value. With
    // them, repeated(100, 20) gives twenty entries of 100.
    return std::vector<int>(count, value);
}

// Joins the parts in order, so an expected pause list reads in the order the pauses happen; an
// empty part adds nothing.
std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(InstallPipeline, ConfigurationFilesKeepOrRefreshAsTabled) {
    test::GameFixture game;
    game.addStandardPackages();
    // Four files are planted ahead of the install: the font and sct.json stand for the player's
    // own choices and must survive, while the two language files must be replaced by the
    // package's.
    game.write("\\addons\\arcdps\\arcdps_font.ttf", "player font");
    game.write("\\addons\\arcdps\\arcdps_lang.ini", "old lang");
    game.write("\\addons\\sct\\sct.json", "player sct settings");
    game.write("\\addons\\sct\\lang.json", "old json");
    installAndReport(game);
    EXPECT_EQ(game.read("\\addons\\arcdps\\arcdps_font.ttf"), "player font");
    EXPECT_EQ(game.read("\\addons\\arcdps\\arcdps_lang.ini"), "lang");
    EXPECT_EQ(game.read("\\addons\\arcdps\\arcdps_table_lang.ini"), "table-lang");
    EXPECT_EQ(game.read("\\addons\\sct\\sct.json"), "player sct settings");
    EXPECT_EQ(game.read("\\addons\\sct\\lang.json"), "lang-json");
    EXPECT_EQ(game.read("\\addons\\sct\\fonts\\fanzhengmiaowu.ttf"), "sct-font");
    EXPECT_EQ(game.read("\\addons\\sct\\lang.ini"), "sct-lang-ini");
    EXPECT_FALSE(game.exists("\\addons\\sct\\sct.ini"));
    const std::string log = game.log();
    EXPECT_NE(log.find("删除" + game.path("\\addons\\arcdps\\arcdps_lang.ini") + "成功"),
              std::string::npos);
    // This test plants no sct.ini itself, yet the success line for its deletion is expected.
    EXPECT_NE(log.find("删除" + game.path("\\addons\\sct\\sct.ini") + "成功"), std::string::npos);
    // The font is kept by not being deleted at all, so the log must hold no deletion line for it
    // either.
    EXPECT_EQ(log.find("删除" + game.path("\\addons\\arcdps\\arcdps_font.ttf")), std::string::npos);
}

TEST(InstallPipeline, NormalInstallLogsStepsInOrder) {
    test::GameFixture game;
    game.addStandardPackages();
    game.select({kArcdps});
    installAndReport(game);
    // The whole log is compared for equality, so an added, lost or reordered line fails here,
    // where the other tests only search for fragments. The sct.ini deletion has to come before the
    // line that reports the configuration files as placed.
    EXPECT_EQ(game.log(), "开始清理文件\r\n创建临时目录\r\n删除" +
                              game.path("\\addons\\sct\\sct.ini") +
                              "成功\r\n布置配置和字体文件完成\r\nARCDPS插件安装完成\r\n"
                              "ARCDPS插件包装安装完成\r\naddonLoader插件加载器安装完成\r\n删除临时"
                              "目录\r\n安装完成!\r\n");
    EXPECT_EQ(game.lastDialog().caption, "安装完成!");
    EXPECT_EQ(game.lastDialog().text, installDoneText());
}

TEST(InstallPipeline, MissingExtensionDllCostsTheWaitAndOneFailure) {
    test::GameFixture game;
    game.addStandardPackages();
    // The archive is there and can be unpacked but brings no DLL, so the item fails because its
    // file does not turn up, not because of a broken package.
    game.addPackage(kSct, {{"readme.txt", "no dll"}});
    game.select({kArcdps, kSct});
    installAndReport(game);
    // The twenty pauses of 100 are waitForFile giving up on the missing DLL. ARCDPS, whose file is
    // present, adds no such run. The list has 25 entries that sum to 3800.
    EXPECT_EQ(game.pauses.pauses(),
              concat({{1000}, {200}, {200}, repeated(100, 20), {200}, {200}}));
    EXPECT_NE(game.log().find("SCT流动输出安装失败!请重试\r\n"), std::string::npos);
    EXPECT_EQ(game.lastDialog().caption, "安装失败!");
    EXPECT_EQ(game.lastDialog().text, "安装失败!失败项目数:1\r\n您需要尝试重新点击安装!");
    EXPECT_NE(game.log().find("安装失败!失败项目数:1\r\n您需要尝试重新点击安装!\r\n"),
              std::string::npos);
}

// The configuration package is needed twice: for its own files and for the loader files. Its
// absence therefore costs two failures, one for the package and one for the loader item, while
// ARCDPS itself adds none.
TEST(InstallPipeline, MissingConfigurationPackageCountsOnceAndFailsTheLoader) {
    test::GameFixture game;
    game.addStandardPackages();
    std::remove(game.path("\\Installcache\\peizi.zip").c_str());
    game.select({kArcdps});
    installAndReport(game);
    const auto dialogs = game.dialogs.dialogs();
    // An ASSERT, because both dialogs are read by index below and a shorter list would be read out
    // of range.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].caption, "解压文件失败");
    EXPECT_NE(game.log().find(",文件不存在!\r\n配置压缩文件解压失败!\r\n"), std::string::npos);
    EXPECT_NE(game.log().find("addonLoader插件加载器安装失败\r\n"), std::string::npos);
    EXPECT_FALSE(game.exists("\\addons\\arcdps\\arcdps_lang.ini"));
    EXPECT_EQ(dialogs[1].text, "安装失败!失败项目数:2\r\n您需要尝试重新点击安装!");
}

// The configuration package and d912pxy on its own come from the package the
// release names for their rows, verified in this run, signed or not: an older
// build left in the cache under the repository's usual name is never
// installed.
TEST(InstallPipeline, TheUsuallyNamedPackagesAreTheRowsOwn) {
    // The row picks both the release entry to rename and the item to select. The older build goes
    // under usualName with different bytes, so the content of the placed file tells which archive
    // was unpacked.
    struct Case {
        std::string name;
        std::size_t row;
        std::string usualName;
        std::string newName;
        // A file the package places, and what the release's package holds there.
        std::string placed;
        std::string content;
        std::vector<test::ZipEntrySpec> olderBuild;
    };
    const std::vector<Case> cases = {
        {"configuration",
         kConfigurationRow,
         "peizi.zip",
         "peizi_v2.zip",
         "\\addons\\arcdps\\arcdps_lang.ini",
         "lang",
         {{"arcdps_lang.ini", "older build"}}},
        {"d912pxy on its own",
         kD912pxy,
         "d912pxy.zip",
         "d912pxy_v2.zip",
         "\\d912pxy\\gw2addon_d912pxy.dll",
         "d912pxy-addon",
         {{"d912pxy/gw2addon_d912pxy.dll", "older build"},
          {"d912pxy/dll/release/d3d9.dll", "older build"}}},
    };
    for (const Case& c : cases) {
        for (const bool signedRelease : {false, true}) {
            SCOPED_TRACE(c.name + (signedRelease ? ", signed" : ", unsigned"));
            test::GameFixture game;
            game.addStandardPackages();
            // d912pxy is selected without ARCDPS, which puts it in its own \d912pxy folder, where
            // the case looks for it. The configuration case takes ARCDPS as its plug-in.
            game.select({c.row == kD912pxy ? kD912pxy : kArcdps, kConfigurationRow});
            // The real package moves away first to free the usual name. Planting the older build
            // before this would put both packages on the same path.
            std::filesystem::rename(game.path("\\Installcache\\" + c.usualName),
                                    game.path("\\Installcache\\" + c.newName));
            game.addCachedFile(c.usualName, c.olderBuild);
            test::changeRelease(game.state, [&](Release& release) {
                release.rows[c.row].remoteFileName = c.newName;
                release.signedBy = signedRelease ? "E4B7C2A1D0F39586" : "";
            });
            // Comes once the cached files and the row's file name are final, and ahead of the
            // download run that has to accept them.
            game.nameCachedDigests();
            // An ASSERT, because after a failed download the install would say nothing about which
            // package it chose.
            ASSERT_EQ(downloadAll(game.state, *game.state.release()).errors(), 0);
            const InstallResult result = installAndReport(game);
            // Comparing with an empty list, not just a count, makes a failure print the names of
            // the items concerned.
            EXPECT_EQ(result.failedItems, std::vector<std::string>{}) << game.log();
            EXPECT_EQ(game.read(c.placed), c.content);
        }
    }
}

// A key file proves its item only as a file: a folder under its name does
// not, and the package's file stays under its own name.
TEST(InstallPipeline, AFolderUnderAKeyFilesNameFailsTheItem) {
    test::GameFixture game;
    game.addStandardPackages();
    game.select({kArcdps});
    // Writing a file below this path turns gw2addon_arcdps.dll into a folder, so the name exists
    // but is no file.
    game.write("\\addons\\arcdps\\gw2addon_arcdps.dll\\old", "earlier install");
    const InstallResult result = installAndReport(game);
    EXPECT_EQ(result.failedItems, std::vector<std::string>{"ARCDPS插件"});
    EXPECT_NE(game.log().find("ARCDPS插件安装失败!请重试\r\n"), std::string::npos) << game.log();
    EXPECT_EQ(game.lastDialog().caption, "安装失败!");
}

// A key file left from an earlier install proves nothing when the item's own
// extraction or deletion failed. Folders stand where files must be written or
// deleted: no permission bit stops the tests' root user.
TEST(InstallPipeline, FailedExtractionsAndDeletionsCountEvenWhenKeyFilesAreLeft) {
    // The damage runs after the packages are added and the rows selected, since one case
    // overwrites a package in the cache. failedLine is the log line expected for that case, and
    // the closing text must count one failure.
    struct Case {
        std::string name;
        std::vector<std::size_t> selected;
        std::function<void(test::GameFixture&)> damage;
        std::string failedLine;
    };
    const std::vector<Case> cases = {
        {"arcdps update cannot write its files",
         {kArcdps},
         [](test::GameFixture& game) {
             game.write("\\addons\\arcdps\\gw2addon_arcdps.dll\\old", "earlier install");
             game.write("\\addons\\arcdps\\d3d9.dll\\in-the-way", "x");
         },
         "ARCDPS插件安装失败!请重试\r\n"},
        {"damaged configuration package",
         {},
         [](test::GameFixture& game) { game.write("\\Installcache\\peizi.zip", "damaged"); },
         "配置压缩文件解压失败!\r\n"},
        {"d912pxy cannot remove the loader chain",
         {kD912pxy},
         [](test::GameFixture& game) { game.write("\\dxgi.dll\\in-the-way", "x"); },
         "D912PXY帧率插件未安装,请重试\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        game.addStandardPackages();
        for (std::size_t position : c.selected) {
            game.select({position});
        }
        c.damage(game);
        installAndReport(game);
        EXPECT_NE(game.log().find(c.failedLine), std::string::npos) << game.log();
        EXPECT_EQ(game.lastDialog().text, "安装失败!失败项目数:1\r\n您需要尝试重新点击安装!");
    }
}

// The loader item passes only when every loader file of the mode is the
// configuration package's own. Folders stand where a file cannot be written
// or deleted: no permission bit stops the tests' root user.
TEST(InstallPipeline, LoaderItemFailsUnlessEveryLoaderFileIsThePackages) {
    struct Case {
        std::string name;
        int dxMode;
        bool launcher;
        std::function<void(test::GameFixture&)> damage;
        std::string notUpdated;  // relative; empty when the item passes
    };
    // The first four cases block one loader path, and the log must name that path. When bin64 is a
    // file it cannot hold d3d9.dll; in the other three, a file written below the target's name
    // turns the target into a folder. The last case blocks nothing that matters and must pass.
    const std::vector<Case> cases = {
        {"dx9, bin64 is a file", 0, false,
         [](test::GameFixture& game) { game.write("\\bin64", "not a folder"); },
         "\\bin64\\d3d9.dll"},
        {"dx9, an old addonLoader.dll stays", 0, false,
         [](test::GameFixture& game) { game.write("\\addonLoader.dll\\old", "x"); },
         "\\addonLoader.dll"},
        {"dx11, an old dxgi.dll stays", 1, false,
         [](test::GameFixture& game) { game.write("\\dxgi.dll\\old", "x"); }, "\\dxgi.dll"},
        {"dx9 launcher, an old d3d9.dll holds the launcher's name", 0, true,
         [](test::GameFixture& game) { game.write("\\d3d9.dll\\old", "x"); }, "\\d3d9.dll"},
        // The rename does nothing when the name is taken, here by the same file.
        {"dx9 launcher, the name already holds the launcher's file", 0, true,
         [](test::GameFixture& game) {
             // Both names carry equal bytes. The item passes because d3d9.dll has the right
             // content, whether or not a rename took place.
             game.addPackage(kLauncherD3d9,
                             {{"wgd3d9.dll", "launcher-d3d9"}, {"d3d9.dll", "launcher-d3d9"}});
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        game.addStandardPackages();
        game.state.dxMode = c.dxMode;
        game.state.overseasClient = !c.launcher;
        game.select({kArcdps});
        c.damage(game);
        installAndReport(game);
        const std::string log = game.log();
        // Built for the failing cases; with an empty notUpdated it is not used.
        const std::string notUpdated = "加载器文件" + game.path(c.notUpdated) +
                                       "未能更新为安装包中的版本,请检查该文件及其所在目录是否可以"
                                       "写入\r\n";
        if (c.notUpdated.empty()) {
            EXPECT_NE(log.find("addonLoader插件加载器安装完成\r\n"), std::string::npos) << log;
            EXPECT_EQ(game.lastDialog().caption, "安装完成!");
            continue;
        }
        // The two texts are searched as one string, so the line naming the file must stand
        // directly before the loader's failure line.
        EXPECT_NE(log.find(notUpdated + "addonLoader插件加载器安装失败\r\n"), std::string::npos)
            << log;
        EXPECT_EQ(game.lastDialog().caption, "安装失败!");
        EXPECT_EQ(game.lastDialog().text, "安装失败!失败项目数:1\r\n您需要尝试重新点击安装!");
    }
}

// The wrapper is installed although the test selects only SCT, because extensions need it. The
// loader belongs to ARCDPS and must stay away.
TEST(InstallPipeline, ExtensionsWithoutArcdpsGetTheWrapperButNoLoader) {
    test::GameFixture game;
    game.addStandardPackages();
    game.select({kSct});
    installAndReport(game);
    EXPECT_EQ(game.read("\\addons\\d3d9_wrapper\\gw2addon_d3d9_wrapper.dll"), "wrapper");
    EXPECT_FALSE(game.exists("\\addonLoader.dll"));
    EXPECT_EQ(game.state.progressDone, 4.0f);
}

TEST(InstallPipeline, LauncherPackageWithoutItsFileIsSilent) {
    test::GameFixture game;
    game.addStandardPackages();
    // The package unpacks but has no file that could become d3d9.dll. Unlike a missing extension
    // DLL, this is not counted as a failure and the closing dialog still reports success.
    game.addPackage(kLauncherD3d9, {{"other.dll", "x"}});
    game.state.overseasClient = false;
    game.select({kArcdps});
    installAndReport(game);
    EXPECT_FALSE(game.exists("\\d3d9.dll"));
    EXPECT_EQ(game.lastDialog().caption, "安装完成!");
}

TEST(InstallPipeline, TroubleshootInstallPlacesArcdpsAsD3d11) {
    test::GameFixture game;
    game.addStandardPackages();
    // Stands for the loader of an earlier normal install, which a troubleshooting install must
    // remove.
    game.write("\\addonLoader.dll", "earlier normal install");
    // d912pxy and the wrapper are selected on purpose: troubleshooting leaves them out, as the
    // checks for their folders show. ARCDPS goes to the game folder as d3d11.dll and SCT to bin64,
    // neither under addons.
    game.select({kArcdps, kSct, kReshade, kD912pxy, kWrapper});
    installAndReport(game, true);
    EXPECT_EQ(game.read("\\d3d11.dll"), "arcdps");
    EXPECT_EQ(game.read("\\bin64\\d3d9_arcdps_sct.dll"), "ext-1");
    EXPECT_EQ(game.read("\\dxgi.dll"), "reshade");
    EXPECT_FALSE(game.exists("\\addonLoader.dll"));
    EXPECT_FALSE(game.exists("\\addons\\d3d9_wrapper"));
    EXPECT_FALSE(game.exists("\\d912pxy"));
    EXPECT_EQ(game.state.progressDone, 4.0f);
    EXPECT_EQ(game.lastDialog().caption, "安装完成!");
}

TEST(InstallPipeline, TroubleshootArcdpsWithoutDllFailsAfterTwentyAttempts) {
    test::GameFixture game;
    game.addStandardPackages();
    game.addPackage(kArcdps, {{"readme.txt", "nothing"}});
    game.select({kArcdps});
    installAndReport(game, true);
    // The twenty tries of waitForFile apply to troubleshooting too. After them the item counts as
    // one failure.
    EXPECT_EQ(game.pauses.pauses(), concat({{1000}, {200}, repeated(100, 20)}));
    EXPECT_NE(game.log().find("ARCDPS插件安装失败!请重试\r\n"), std::string::npos);
    EXPECT_EQ(game.lastDialog().text, "安装失败!失败项目数:1\r\n您需要尝试重新点击安装!");
}

TEST(InstallPipeline, WaitForFileSucceedsAtOnceOrAfterTheAction) {
    test::GameFixture game;
    game.write("\\present", "x");
    EXPECT_TRUE(waitForFile(game.path("\\present")));
    // A file that is already there is found before any pause.
    EXPECT_TRUE(game.pauses.pauses().empty());
    // The counter runs on through both waits below. In the first, the file appears in the third
    // call and is found by the check after the third pause, which gives three pauses of 100.
    int calls = 0;
    EXPECT_TRUE(waitForFile(game.path("\\later"), [&] {
        if (++calls == 3) {
            game.write("\\later", "x");
        }
    }));
    EXPECT_EQ(game.pauses.pauses(), repeated(100, 3));
    // Appearing during the last pause is too late.
    EXPECT_FALSE(waitForFile(game.path("\\late"), [&] {
        // Three calls came from the wait above, so call 23 is the twentieth and last try of this
        // one. Each try looks for the file before it acts and pauses, and no look follows the last
        // pause, so the file is there but the wait returns false.
        if (++calls == 23) {
            game.write("\\late", "x");
        }
    }));
}

}  // namespace
}  // namespace tervalis
