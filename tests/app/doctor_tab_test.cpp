#include <gtest/gtest.h>

#include "platform/platform.h"
#include "screen_fixture.h"
#include "shell/doctor_tab.h"
#include "support/wait.h"

namespace tervalis {
namespace {

using test::ScreenFixture;

// The tab opens on a short line while the worker looks at the folder, then
// shows the report; the copy button puts that text on the clipboard.
TEST(DoctorTab, ShowsTheReportAndCopiesIt) {
    ScreenFixture f;
    f.game.write("\\dxgi.dll", "a proxy of someone else's");
    f.game.write("\\bin64\\d3d9_arcdps_extras.dll", "an old extension");
    f.harness.frames(2);
    EXPECT_TRUE(f.harness.shown("检查"));
    f.harness.click("检查");
    test::waitFor([&] { return f.harness.showsText("发现2个问题"); }, "the report in the tab");
    EXPECT_TRUE(f.harness.showsText("\\dxgi.dll: 不属于任何安装包的DLL"));
    EXPECT_TRUE(f.harness.showsText("\\bin64\\d3d9_arcdps_extras.dll: 以前安装的残留"));
    EXPECT_EQ(f.game.log(), "") << "the report writes nothing to the log";

    f.harness.click(kDoctorCopyButton);
    const std::string copied = ImGui::GetClipboardText();
    EXPECT_EQ(copied, f.screen.doctor.copyText());
    EXPECT_EQ(copied.rfind("Tervalis 检查 ", 0), 0u) << copied;
    EXPECT_NE(copied.find("问题: 2\n"), std::string::npos) << copied;

    platform::removeFile(f.game.path("\\bin64\\d3d9_arcdps_extras.dll"));
    f.harness.click(kDoctorRecheckButton);
    test::waitFor([&] { return f.harness.showsText("发现1个问题"); }, "the second report");
}

}  // namespace
}  // namespace tervalis
