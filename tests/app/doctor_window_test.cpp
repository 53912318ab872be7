#include <gtest/gtest.h>

#include "doctor_sample.h"
#include "platform/platform.h"
#include "program_run.h"
#include "sample_game.h"
#include "state/catalogue.h"
#include "support/files.h"
#include "window_driving.h"
#include "x_session.h"

namespace tervalis {
namespace {

using test::click;
using test::kTitle;
using test::screenshotPath;
using test::whereIs;

// The check tab in the real window, over a folder the sample packages were
// installed into and then broken twice: an old arcdps as bin64\d3d9.dll and a
// leftover extension.
TEST(Window, CheckTabShowsTheReport) {
    test::XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::SampleServer sample;
    const std::initializer_list<std::size_t> ticked = {kArcdps, 6, 7, kWrapper, 15};
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 0, ticked);
    const RemoteSource source = sample.source();
    std::vector<std::string> environment = test::displayEnvironment(x);
    environment.insert(
        environment.end(),
        {"TERVALIS_SERVICE_URL=" + source.serviceUrl, "TERVALIS_OWNER=" + source.owner,
         "TERVALIS_REPO=" + source.repo, "TERVALIS_ARCHIVE_URL=" + source.archiveUrl});
    test::ProgramRun run(x, {game.program()}, game.folder(), environment);

    const auto window = run.waitForWindow(kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run.waitForDrawing(*window));
    ASSERT_TRUE(test::waitForTheFetch(run, *sample.server));
    ASSERT_TRUE(test::clickSettledButton(
        run, x, *window, test::whereIsItem("安装/更新插件", 0, ticked), "the install"));
    const std::string arcdps = game.path("\\addons\\arcdps\\gw2addon_arcdps.dll");
    ASSERT_TRUE(run.waitFor([&] { return platform::pathExists(game.path("\\addonLoader.dll")); },
                            "the install's files in the game folder"));
    platform::nativePause(1000);
    x.pressEnter(*window);
    test::writeFile(game.path("\\bin64\\d3d9.dll"), test::readFile(arcdps));
    test::writeFile(game.path("\\bin64\\d3d9_arcdps_extras.dll"), "an old extension");

    click(x, *window, whereIs("检查", 0, {}));
    // The worker's report takes a moment; the window draws it on its next frame.
    platform::nativePause(1500);
    EXPECT_TRUE(x.screenshot(*window, screenshotPath("linux-check")));
    x.close(*window);
    EXPECT_EQ(run.waitForExit(), 0) << run.output();
}

}  // namespace
}  // namespace tervalis
