#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "remote/http_client.h"
#include "remote/release_client.h"
#include "screen_fixture.h"
#include "shell/settled_buttons.h"
#include "state/catalogue.h"
#include "support/package_repo.h"

namespace tervalis {
namespace {

using std::chrono::milliseconds;
using test::ScreenFixture;

constexpr const char* kReadRecord = "解决方法2.步骤2:解析本地data.txt文件";
constexpr const char* kDeleteAddons = "删除addons目录";

// The screen's buttons keep the settle time, by a clock the test moves.
struct SettlingScreen : ScreenFixture {
    SettlingScreen() {
        screen.clock = [this] { return now; };
        screen.settled = SettledButtons(kSettleTime);
        boxButtons = SettledButtons(kSettleTime);
        game.write("\\addons\\arcdps\\arcdps.ini", "player's settings");
    }
    SettledButtons::Clock::time_point now{};
};

bool inside(ImVec2 point, const test::DrawnItem& item) {
    return point.x >= item.min.x && point.x < item.max.x && point.y >= item.min.y &&
           point.y < item.max.y;
}

// The fetch failed and the player saved the record. A double-click on the
// button that reads it: the first click reads it, the recovery buttons go, the
// lines move, and the second click lands on 删除addons目录, which must not act.
TEST(SettledButtonScreen, ADoubleClickThroughTheVanishingRecoveryButtonsDeletesNothing) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    HttpClient client;
    const std::string record =
        client.get(releaseRequestUrl(repo.source()), "Accept: */*", kReleaseRecordLimits).body;
    SettlingScreen f;
    f.game.select({kArcdps});
    f.game.write("\\Installcache\\data.txt", record);
    f.game.state.fetchStatus = FetchStatus::RequestFailed;
    f.harness.frames(2);
    f.now += kSettleTime;

    const ImVec2 at = f.harness.item(kReadRecord).center();
    f.harness.clickAt(at);
    ASSERT_EQ(f.game.state.fetchStatus, FetchStatus::Fine) << "the first click reads the record";
    f.now += milliseconds(120);
    f.harness.clickAt(at);
    ASSERT_FALSE(f.harness.shown(kReadRecord));
    ASSERT_TRUE(inside(at, f.harness.item(kDeleteAddons))) << "the second click's place";
    EXPECT_EQ(f.game.read("\\addons\\arcdps\\arcdps.ini"), "player's settings");
    EXPECT_EQ(f.game.log().find("开始删除addons目录"), std::string::npos) << f.game.log();

    // Once it has stood still, a click there is meant for it.
    f.now += kSettleTime;
    f.harness.clickAt(at);
    EXPECT_FALSE(f.game.exists("\\addons"));
}

// A box over the screen hides its buttons: once it goes, a button that stood
// under it waits the settle time again, as one that had just appeared there.
TEST(SettledButtonScreen, AButtonUnderAClosedBoxWaitsTheSettleTimeAgain) {
    SettlingScreen f;
    f.harness.frames(2);
    f.now += kSettleTime;
    f.boxes.handler().messageThen("兼容提醒!", "此款插件兼容性堪忧请谨慎安装!", [] {});
    f.harness.frames(2);
    f.now += kSettleTime;
    f.harness.pressKey(ImGuiKey_Enter);
    ASSERT_FALSE(f.boxes.front());

    f.harness.click(kDeleteAddons);
    EXPECT_TRUE(f.game.exists("\\addons\\arcdps\\arcdps.ini"));
    f.now += kSettleTime;
    f.harness.click(kDeleteAddons);
    EXPECT_FALSE(f.game.exists("\\addons"));
}

}  // namespace
}  // namespace tervalis
