#include "window_driving.h"

#include <filesystem>

#include "platform/platform.h"
#include "screen_fixture.h"
#include "support/wait.h"

namespace tervalis::test {

ImVec2 whereIs(const std::string& label, std::int32_t dxMode,
               std::initializer_list<std::size_t> ticked, bool fetchFailed) {
    ScreenFixture screen;
    screen.game.state.dxMode = dxMode;
    screen.game.state.fetchStatus = fetchFailed ? FetchStatus::RequestFailed : FetchStatus::Fine;
    screen.game.select(ticked);
    // A tab bar lays its tabs out in its second frame.
    screen.harness.frames(2);
    return screen.harness.item(label).center();
}

void click(XSession& x, XSession::WindowId window, ImVec2 at) {
    x.click(window, static_cast<int>(at.x), static_cast<int>(at.y));
}

std::string screenshotPath(const std::string& name) {
    std::filesystem::create_directories(TERVALIS_SCREENSHOT_DIR);
    return std::string(TERVALIS_SCREENSHOT_DIR) + "/" + name + ".png";
}

// Mesa's software renderer draws on one thread: its worker threads are not
// ours to check under ThreadSanitizer and add nothing here. Its shader cache
// would write into the home folder.
std::vector<std::string> displayEnvironment(const XSession& x) {
    return {"DISPLAY=" + x.name(), "LP_NUM_THREADS=0", "MESA_SHADER_CACHE_DISABLE=true"};
}

std::vector<std::string> programEnvironment(const XSession& x, const PackageRepo& repo) {
    const RemoteSource source = repo.source();
    std::vector<std::string> environment = displayEnvironment(x);
    environment.insert(
        environment.end(),
        {"TERVALIS_SERVICE_URL=" + source.serviceUrl, "TERVALIS_OWNER=" + source.owner,
         "TERVALIS_REPO=" + source.repo, "TERVALIS_ACCESS_TOKEN=" + source.accessToken,
         "TERVALIS_ARCHIVE_URL=" + source.archiveUrl});
    return environment;
}

void waitForTheFetch(const tools::PackageServer& server) {
    waitFor([&] { return server.releaseRequests() > 0; }, "the program's release fetch",
            kWindowLimit);
    platform::nativePause(1000);
}

}  // namespace tervalis::test
