#include <gtest/gtest.h>

#include "platform/platform.h"
#include "screen_fixture.h"
#include "shell/actions.h"
#include "shell/doctor_tab.h"
#include "support/package_repo.h"
#include "support/wait.h"

namespace tervalis {
namespace {

using test::ScreenFixture;

// The tab opens on a short line while the worker looks at the folder, then
// shows the report with its time, its names whole on their lines; the copy
// button puts the report's text on the clipboard.
TEST(DoctorTab, ShowsTheReportAndCopiesIt) {
    ScreenFixture f;
    f.game.write("\\dxgi.dll", "a proxy of someone else's");
    f.game.write("\\bin64\\d3d9_arcdps_extras.dll", "an old extension");
    f.harness.frames(2);
    EXPECT_TRUE(f.harness.shown("检查"));
    f.harness.click("检查");
    test::waitFor([&] { return f.harness.showsText("发现2个问题("); }, "the report in the tab");
    EXPECT_TRUE(f.harness.showsText("检查时间: "));
    for (const char* name : {"\\bin64\\d3d9_arcdps_extras.dll", "d3d9_arcdps_SY_CN_Tool.dll",
                             "gw2addon_d3d9_wrapper.dll", "data.txt"}) {
        EXPECT_NE(f.harness.text().find(name), std::string::npos) << name << f.harness.text();
    }
    // The scroll's extent follows the frame after the text.
    f.harness.frames(2);
    const auto scroll = test::childScroll("doctor");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->maxX, 0.0f) << "every line fits the view";
    EXPECT_EQ(f.game.log(), "") << "the report writes nothing to the log";

    f.harness.click(kDoctorCopyButton);
    const std::string copied = ImGui::GetClipboardText();
    EXPECT_EQ(copied, f.screen.doctor.copyText());
    EXPECT_EQ(copied.rfind("Tervalis 检查 ", 0), 0u) << copied;
    EXPECT_NE(copied.find("问题: 2\n  - \\bin64\\d3d9_arcdps_extras.dll: 以前安装的残留; "
                          "请删除或重新安装\n"),
              std::string::npos)
        << copied;
}

// A run that ends makes the report stale: the next frame of the tab looks
// again without a press. A recheck starts the view at its top again.
TEST(DoctorTab, FollowsTheRunsAndRechecksFromTheTop) {
    ScreenFixture f;
    f.game.write("\\dxgi.dll", "a proxy of someone else's");
    f.harness.frames(2);
    f.harness.click("检查");
    test::waitFor([&] { return f.harness.showsText("发现1个问题"); }, "the first report");

    platform::removeFile(f.game.path("\\dxgi.dll"));
    ++f.game.state.folderChanges;
    test::waitFor([&] { return f.harness.showsText("没有发现问题"); }, "the report after a run");

    const auto view = f.harness.item(kDoctorRecheckButton);
    f.harness.wheel(ImVec2(view.center().x, view.max.y + 100.0f), -20.0f);
    f.harness.frames(2);
    ASSERT_GT(test::childScroll("doctor")->y, 0.0f) << "scrolled down";
    f.harness.click(kDoctorRecheckButton);
    test::waitFor([&] { return !f.screen.doctor.working(); }, "the recheck");
    f.harness.frames(2);
    EXPECT_EQ(test::childScroll("doctor")->y, 0.0f);
}

// A report made before the fetch ended is stale once the release is in: the
// tab looks again and compares with the release the rows compare with.
TEST(DoctorTab, LooksAgainOnceTheFetchHasEnded) {
    ScreenFixture f;
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::PackageServer& server = repo.start();
    server.holdReleaseRecord();
    f.screen.jobs.fetch = startReleaseFetch(f.game.state, repo.source());
    f.harness.frames(2);
    f.harness.click("检查");
    test::waitFor([&] { return !f.screen.doctor.working(); }, "the report without a release",
                  test::kWaitLimit, [&] { f.harness.frame(); });
    EXPECT_FALSE(f.harness.showsText("2026-12-01 测试版"));
    server.letGoReleaseRecord();
    EXPECT_TRUE(test::waitFor([&] { return f.harness.showsText("2026-12-01 测试版"); },
                              "the report with the release", test::kWaitLimit, [] {}))
        << f.harness.text();
}

// A name wider than the view is not cut: the view scrolls sideways.
TEST(DoctorTab, ANameWiderThanTheViewScrollsSideways) {
    ScreenFixture f;
    const std::string name = "gw2addon_" + std::string(60, 'x') + ".dll";
    f.game.write("\\addons\\oldthing\\" + name, "someone's add-on");
    f.harness.frames(2);
    f.harness.click("检查");
    test::waitFor([&] { return f.harness.showsText("发现1个问题"); }, "the report");
    EXPECT_NE(f.harness.text().find(name), std::string::npos) << f.harness.text();
    f.harness.frames(2);
    EXPECT_GT(test::childScroll("doctor")->maxX, 0.0f);
}

}  // namespace
}  // namespace tervalis
