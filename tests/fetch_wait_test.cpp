#include <gtest/gtest.h>

#include <string>

#include "remote/release_client.h"
#include "shell/action_area.h"
#include "shell/action_buttons.h"
#include "shell/actions.h"
#include "shell/running_jobs.h"
#include "support/game_fixture.h"
#include "support/package_repo.h"
#include "support/wait.h"

namespace tervalis {
namespace {

// A game that has applied release A, with a fetch of release B under way that
// B's server holds back until the test lets it go. B renames and changes the
// arcdps and 神油工具 packages; the rest is the same in both.
class HeldFetch {
  public:
    HeldFetch() {
        first.addStandardPackages();
        firstServer = &first.start();
        fetchReleaseRecord(game.state, first.source());
        second.addStandardPackages();
        second.addZip(0, "arcdps-b.zip", {{"d3d9.dll", "arcdps B"}});
        second.addZip(6, "sytool-b.zip", {{"d3d9_arcdps_SY_CN_Tool.dll", "ext-6 B"}});
        second.addIndexLine("fileday release B");
        held = &second.start();
        held->holdReleaseRecord();
        game.select({kArcdps, 6, kWrapper, 15});
        jobs.fetch = startReleaseFetch(game.state, second.source());
        test::waitFor([this] { return held->releaseRequests() == 1; }, "the fetch to ask");
    }
    // The fetch writes into the game's state: it ends before the state goes.
    ~HeldFetch() {
        held->letGoReleaseRecord();
        jobs.fetch->wait();
    }

    void press(ActionButton button) { pressActionButton(button, game.state, store, jobs); }

    test::GameFixture game;
    SettingsStore store;
    test::PackageRepo first;
    test::PackageRepo second;
    tools::PackageServer* firstServer = nullptr;
    tools::PackageServer* held = nullptr;
    RunningJobs jobs;
};

template <typename Result>
Result waitForJob(const Job<Result>& job, const char* what) {
    test::waitFor([&] { return job.finished(); }, what);
    return job.wait();
}

// Pressed while the fetch is held, the install waits and says so; once the
// fetch ends, it downloads and installs release B alone: no package of A is
// asked for, and both changed rows are B's.
TEST(FetchWait, InstallPressedDuringAFetchStartsAfterItWithTheWholeNewRelease) {
    HeldFetch run;
    run.press(ActionButton::Install);
    ASSERT_TRUE(run.jobs.install);
    test::waitFor([&] { return run.game.state.waitingForFetch.load(); }, "the wait to begin");
    const ProgressView waiting = progressView(run.game.state);
    EXPECT_EQ(std::string(waiting.text), "正在获取插件数据,获取完成后开始安装");
    EXPECT_TRUE(waiting.cancelButton);
    EXPECT_EQ(chooseActionArea(run.game.state), ActionArea::Progress);
    EXPECT_FALSE(run.jobs.install->finished());

    run.held->letGoReleaseRecord();
    EXPECT_TRUE(waitForJob(*run.jobs.install, "the install").succeeded());
    EXPECT_EQ(run.jobs.fetch->wait().status, FetchStatus::Fine);
    EXPECT_FALSE(run.game.state.waitingForFetch);
    EXPECT_FALSE(progressView(run.game.state).cancelButton);
    EXPECT_EQ(run.firstServer->downloadRequests(), 0);
    EXPECT_EQ(run.game.read("\\addons\\arcdps\\gw2addon_arcdps.dll"), "arcdps B");
    EXPECT_EQ(run.game.read("\\addons\\arcdps\\d3d9_arcdps_SY_CN_Tool.dll"), "ext-6 B");
    EXPECT_TRUE(run.game.exists("\\Installcache\\arcdps-b.zip"));
    EXPECT_FALSE(run.game.exists("\\Installcache\\arcdps.zip"));
    const std::string log = run.game.log();
    const auto waited = log.find("开始下载进程\r\n等待获取api数据完成\r\n");
    ASSERT_NE(waited, std::string::npos);
    const auto applied = log.find("解析获取的api数据完成\r\n", waited);
    const auto downloading = log.find("ARCDPS插件文件未发现开始下载文件\r\n");
    ASSERT_NE(applied, std::string::npos);
    EXPECT_LT(applied, downloading);
    EXPECT_EQ(run.game.lastDialog().caption, "安装完成!");
}

// 取消 ends the waiting run at once without downloading or installing, and
// gives back busy and the game folder; the fetch goes on and still publishes.
TEST(FetchWait, CancelDuringTheWaitEndsTheRunWithoutInstalling) {
    HeldFetch run;
    run.press(ActionButton::Install);
    ASSERT_TRUE(run.jobs.install);
    test::waitFor([&] { return run.game.state.waitingForFetch.load(); }, "the wait to begin");
    cancelFetchWait(run.jobs);
    const InstallFlowResult result = waitForJob(*run.jobs.install, "the install to end");
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.install);
    EXPECT_FALSE(run.game.state.busy);
    EXPECT_FALSE(run.game.state.waitingForFetch);
    EXPECT_FALSE(run.jobs.fetch->finished());
    EXPECT_FALSE(run.game.exists("\\addons\\arcdps"));
    EXPECT_NE(run.game.log().find("等待获取api数据完成\r\n已取消安装\r\n"), std::string::npos);
    EXPECT_FALSE(run.game.exists("\\Installcache\\arcdps-b.zip"));

    run.held->letGoReleaseRecord();
    EXPECT_EQ(run.jobs.fetch->wait().status, FetchStatus::Fine);
    EXPECT_EQ(run.game.state.release()->rows[kArcdps].remoteFileName, "arcdps-b.zip");
    EXPECT_FALSE(run.game.exists("\\addons\\arcdps"));
}

// The uninstall needs no release: it runs to its end while the fetch is held.
TEST(FetchWait, UninstallDoesNotWaitForTheFetch) {
    HeldFetch run;
    run.game.write("\\addons\\arcdps\\arcdps.ini", "settings");
    run.press(ActionButton::Uninstall);
    ASSERT_TRUE(run.jobs.uninstall);
    EXPECT_FALSE(waitForJob(*run.jobs.uninstall, "the uninstall").error);
    EXPECT_FALSE(run.jobs.fetch->finished());
    EXPECT_FALSE(run.game.exists("\\addons"));
}

// Asked to stop, a fetch whose reply does not come ends without waiting for
// its limits and publishes nothing.
TEST(FetchWait, FetchEndsWhenAskedToStop) {
    HeldFetch run;
    const auto before = run.game.state.release();
    run.jobs.fetch->requestStop();
    EXPECT_EQ(waitForJob(*run.jobs.fetch, "the stopped fetch").status, FetchStatus::BadReply);
    EXPECT_EQ(run.game.state.release(), before);
}

}  // namespace
}  // namespace tervalis
