#include <gtest/gtest.h>

#include <chrono>

#include "platform/platform.h"
#include "program_run.h"
#include "remote/http_client.h"
#include "remote/release_client.h"
#include "screen_fixture.h"
#include "shell/selection_view.h"
#include "support/package_repo.h"
#include "support/release_edit.h"

namespace tervalis {
namespace {

using test::ScreenFixture;

TEST(SelectionArea, RowsFollowTheModeAndUntickingArcdpsClearsItsExtensions) {
    ScreenFixture f;
    f.game.select({kArcdps, 6, 7});
    f.harness.frame();
    for (std::size_t position = kArcdps; position <= kLastArcdpsExtension; ++position) {
        EXPECT_TRUE(f.harness.shown(f.game.state.plugins[position].displayName));
    }
    // Ticked above through its position, while the SCT row was left out of the selection, so both
    // states of a check box are covered.
    EXPECT_TRUE(f.harness.item("神油工具插件").checked);
    EXPECT_FALSE(f.harness.item("SCT流动输出").checked);
    EXPECT_TRUE(f.harness.shown("D912pxy插件"));
    EXPECT_TRUE(f.harness.shown("ReShade插件"));
    EXPECT_FALSE(f.harness.shown("SweetFX插件")) << "not with arcdps";
    EXPECT_FALSE(f.harness.shown("配置文件")) << "support rows have no check box";

    f.harness.click("ARCDPS插件");
    EXPECT_FALSE(f.game.state.plugins[6].selected);
    EXPECT_FALSE(f.game.state.plugins[7].selected);
    EXPECT_FALSE(f.harness.item("神油工具插件").checked);
    EXPECT_TRUE(f.harness.shown("SweetFX插件"));

    // Arcdps is unticked by now, so SweetFX disappears because of the mode alone.
    f.harness.click("DX11模式");
    EXPECT_EQ(f.game.state.dxMode, 1);
    EXPECT_FALSE(f.harness.shown("D912pxy插件"));
    EXPECT_FALSE(f.harness.shown("SweetFX插件"));
    EXPECT_TRUE(f.harness.shown("ReShade插件"));
}

TEST(SelectionArea, SettingsThatBreakTheRulesAreClearedOnTheFirstFrame) {
    ScreenFixture f;
    f.game.state.dxMode = 1;
    f.game.state.d912pxyProfile = 0;
    f.game.select({kSct, 5, kD912pxy, kSweetFx, kReshade, kWrapper});
    f.harness.frame();
    // The braced list needs a single element type, so the bare 5 is spelled as std::size_t to
    // match the constants.
    for (std::size_t position : {kSct, std::size_t{5}, kD912pxy, kSweetFx}) {
        EXPECT_FALSE(f.game.state.plugins[position].selected) << position;
    }
    EXPECT_TRUE(f.game.state.plugins[kReshade].selected);
    EXPECT_TRUE(f.game.state.plugins[kWrapper].selected);
    EXPECT_EQ(f.game.state.d912pxyProfile, 0) << "the profile keeps its value";
}

TEST(SelectionArea, RiskyRowsWarnWhenTickedAndSweetFxGivesWay) {
    ScreenFixture f;
    f.game.select({kSweetFx});
    f.harness.frame();
    f.harness.click("D912pxy插件");
    EXPECT_EQ(f.game.lastDialog().caption, "兼容提醒!");
    EXPECT_EQ(f.game.lastDialog().text,
              "近期此款插件兼容性堪忧请谨慎安装!\r\n已知问题:大部分未知情况下报错或闪退");
    EXPECT_FALSE(f.game.state.plugins[kSweetFx].selected);
    f.harness.click("8+16G");
    EXPECT_EQ(f.game.state.d912pxyProfile, 1);

    // An extension ticked without arcdps still warns, then gives way.
    f.harness.click("SCT流动输出");
    EXPECT_EQ(f.game.lastDialog().text,
              "此款插件兼容性堪忧请谨慎安装!\r\n已知问题:pvp和战场概率报错,大部分未知情况下报错");
    // The click's last frame ticks the row and raises the warning; it takes one more frame for the
    // tick to be cleared.
    f.harness.frame();
    EXPECT_FALSE(f.game.state.plugins[kSct].selected);
    // One box for D912pxy and one for SCT: choosing a profile and clearing rows add none.
    EXPECT_EQ(f.game.dialogs.dialogs().size(), 2u);
}

TEST(SelectionArea, BusyDimsTheCatalogueWhileTheBarsStillMove) {
    ScreenFixture f;
    f.game.state.busy = true;
    f.harness.frame();
    // click fails the test when a label is missing, so these two lines also check that the dimmed
    // items are still drawn.
    f.harness.click("ReShade插件");
    f.harness.click("DX11模式");
    EXPECT_FALSE(f.game.state.plugins[kReshade].selected);
    EXPECT_EQ(f.game.state.dxMode, 0);

    PluginEntry& arcdps = f.game.state.plugins[kArcdps];
    arcdps.progress = 0.3f;
    arcdps.downloadDone = true;
    f.harness.frame();
    EXPECT_EQ(shownProgress(arcdps), 1.0f) << "an intact download shows a full bar";
    EXPECT_EQ(arcdps.progress, 0.3f) << "drawing writes nothing the download owns";
    // The failure flag outweighs downloadDone: with both set, the bar falls back from 1.0 to the
    // real 0.3.
    arcdps.downloadFailed = true;
    f.harness.frame();
    EXPECT_EQ(shownProgress(arcdps), 0.3f);

    // Support rows appear, without a check box, while they download.
    f.game.select({kWrapper});
    EXPECT_FALSE(f.harness.showsText("ARCDPS插件包装"));
    f.game.state.plugins[kWrapper].downloading = true;
    f.harness.frame();
    EXPECT_TRUE(f.harness.showsText("ARCDPS插件包装"));
    // showsText searches all rendered text, while shown looks only at items reported with a label,
    // so the row's name is found by the first and not by the second.
    EXPECT_FALSE(f.harness.shown("ARCDPS插件包装"));
}

// The download under way shows its pace in its bar, by the clock the screen
// reads, in a form that fits the bar; the tooltip has it in full.
TEST(SelectionArea, DownloadShowsItsPaceInItsBar) {
    ScreenFixture f;
    auto now = DownloadPace::Clock::time_point{} + std::chrono::hours(1);
    f.screen.clock = [&now] { return now; };
    test::changeRelease(f.game.state, [](Release& release) {
        release.rows[kArcdps].expectedSize = 2411724;  // 2.3 MiB
    });
    PluginEntry& arcdps = f.game.state.plugins[kArcdps];
    arcdps.selected = true;
    arcdps.downloading = true;
    f.game.state.busy = true;
    arcdps.progress = 0.12f;
    f.harness.frame();
    arcdps.progress = 0.62f;
    now += std::chrono::milliseconds(1450);
    EXPECT_TRUE(f.harness.showsText("62% 812K/s")) << f.harness.text();

    // The widest short form beside the bar's width, as the area sets it.
    const float bar = 1.8f * ImGui::CalcTextSize("ARCDPS系列插件:").x;
    EXPECT_LT(ImGui::CalcTextSize("100% 1023K/s").x + 2 * ImGui::GetStyle().FramePadding.x, bar);

    f.harness.hover("ARCDPS插件");
    EXPECT_FALSE(f.harness.showsText("62% 1.4/2.3 MiB 812 KiB/s")) << "only over the bar";
    const test::DrawnItem row = f.harness.item("ARCDPS插件");
    // The bar starts where its column does, one bar's width in.
    f.harness.wheel(ImVec2(ImGui::GetStyle().WindowPadding.x + 1.5f * bar, row.center().y), 0.0f);
    EXPECT_TRUE(f.harness.showsText("62% 1.4/2.3 MiB 812 KiB/s")) << f.harness.text();
}

// An installed folder, the rows judged: each row's caption once shown.
struct InstalledScreen {
    InstalledScreen() {
        repo.addStandardPackages();
        repo.start();
        f.screen.source = repo.source();
        fetchReleaseRecord(f.game.state, repo.source());
        f.game.select({kArcdps, 6, kWrapper, 15});
        f.harness.frame();
        f.harness.click("安装/更新插件");
        test::waitFor([&] { return !f.game.state.busy; }, "the install's end", test::kWindowLimit,
                      [&] { f.harness.frame(); });
    }
    // Frames until the arcdps row reads `caption`; with `steady`, every frame
    // on the way shows a caption, never a percentage (after a run the bars
    // show how it went until the rows are judged).
    bool arcdpsReads(const std::string& caption, bool steady = true) {
        bool captions = true;
        const bool read = test::waitFor(
            [&] {
                const bool shown = f.harness.showsText("ARCDPS插件 (帮助) " + caption);
                captions = captions && f.harness.text().find('%') == std::string::npos;
                return shown;
            },
            "the arcdps row", test::kWindowLimit, [] {});
        EXPECT_TRUE(captions || !steady) << "a caption gave way to a percentage on the way";
        return read;
    }
    test::PackageRepo repo;
    ScreenFixture f;
};

// The player changes the folder while the window is open: the rows follow
// once the window has the focus back, and once the check tab looks again,
// keeping their captions while they are judged again.
TEST(SelectionArea, TheRowsFollowTheFolderWithoutAFlash) {
    InstalledScreen s;
    ASSERT_TRUE(s.arcdpsReads("已是最新", false)) << s.f.harness.text();
    s.f.game.write("\\addons\\arcdps\\gw2addon_arcdps.dll", "another build");
    s.f.harness.frames(3);
    EXPECT_TRUE(s.f.harness.showsText("ARCDPS插件 (帮助) 已是最新")) << "nothing asked to look";
    s.f.screen.focusRegained();
    EXPECT_TRUE(s.arcdpsReads("文件不符")) << s.f.harness.text();

    s.f.game.write("\\addons\\arcdps\\gw2addon_arcdps.dll", "arcdps");
    platform::removeFile(s.f.game.path("\\Installcache\\arcdps.zip"));
    s.f.harness.click("检查");
    test::waitFor([&] { return !s.f.screen.doctor.working(); }, "the check");
    s.f.harness.frames(2);
    s.f.harness.click("安装和更新");
    EXPECT_TRUE(s.arcdpsReads("已安装")) << "its package no longer in the cache";
}

// The rows compare with the release the window holds, never with a saved
// data.txt it did not load: with none, an installed row is only installed.
TEST(SelectionArea, WithoutAReleaseHeldTheRowsIgnoreTheSavedRecord) {
    InstalledScreen s;
    ASSERT_TRUE(s.arcdpsReads("已是最新", false));
    HttpClient client;
    s.f.game.write(
        "\\Installcache\\data.txt",
        client.get(releaseRequestUrl(s.repo.source()), "Accept: */*", kReleaseRecordLimits).body);
    s.f.game.state.publish(Release{});
    EXPECT_TRUE(s.arcdpsReads("已安装")) << s.f.harness.text();
}

}  // namespace
}  // namespace tervalis
