#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "program_run.h"
#include "sample_game.h"
#include "state/catalogue.h"
#include "support/package_repo.h"
#include "window_driving.h"
#include "x_session.h"

namespace tervalis {
namespace {

using namespace std::chrono_literals;

// The failures a statement adds to the test, kept out of its result.
template <typename Statement>
std::vector<std::string> failuresOf(Statement statement) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        statement();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) {
        messages.emplace_back(results.GetTestPartResult(i).message());
    }
    return messages;
}

// The game's file is missing, so the window opens on a refusal box where the
// test expects the main screen, and the release fetch it waits for never
// comes. The wait ends at its limit instead of hanging, with the box's text, a
// picture of the screen, and the program ended; the test's next wait then
// fails at once.
TEST(ProgramRun, AWaitMetByAnUnexpectedBoxFailsWithTheBoxAndAPicture) {
    test::XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    test::PackageRepo repo;
    tools::PackageServer& server = repo.start();
    test::SampleGame game(TERVALIS_PROGRAM_PATH, 0, {kArcdps});
    platform::removeFile(game.path("\\Gw2-64.exe"));
    test::ProgramRun run(x, {game.program()}, game.folder(), test::programEnvironment(x, repo));
    const auto window = run.waitForWindow(test::kTitle);
    ASSERT_TRUE(window);
    ASSERT_TRUE(run.waitForDrawing(*window));

    bool fetched = true;
    const auto failures = failuresOf([&] { fetched = test::waitForTheFetch(run, server, 50ms); });
    EXPECT_FALSE(fetched);
    ASSERT_EQ(failures.size(), 1u);
    const std::string& message = failures[0];
    EXPECT_NE(message.find("for the program's release fetch; it did not happen"), std::string::npos)
        << message;
    EXPECT_NE(message.find("未发现Gw2-64.exe!: 检测到您当前的目录中未发现Gw2-64.exe程序\\r\\n"
                           "请将本程序放置在游戏根目录下\\r\\n本程序将会关闭!"),
              std::string::npos)
        << message;
    const std::string picture = test::screenshotPath(
        "stuck-ProgramRun.AWaitMetByAnUnexpectedBoxFailsWithTheBoxAndAPicture");
    EXPECT_NE(message.find("the screen: " + picture + "\n"), std::string::npos) << message;
    EXPECT_TRUE(platform::pathExists(picture));
    EXPECT_NE(message.find("windows on the screen: \"" + std::string(test::kTitle) + "\""),
              std::string::npos)
        << message;
    EXPECT_FALSE(run.running());

    const auto later = failuresOf([&] { run.waitFor([] { return false; }, "anything more"); });
    ASSERT_EQ(later.size(), 1u);
    EXPECT_NE(later[0].find("the program had ended"), std::string::npos) << later[0];
}

}  // namespace
}  // namespace tervalis
