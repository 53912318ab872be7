/*
 * Checks the buttons, notices and tooltips of the window's first tab by drawing real frames and
 * reading back what they show. A test sets the fixture's game state or files, draws, looks items
 * up by their label, and clicks, drags or hovers them. A click that starts work leaves a job in
 * the screen's jobs or raises the busy flag, so the test waits for that to end and then draws
 * again, because the screen shows a change only in a later frame. An answer to a question box has
 * to be queued before the click that asks it. Several tests use a local package server in place of
 * the real service.
 */
#include <gtest/gtest.h>

#include "install/file_ops.h"
#include "minisign_signer.h"
#include "platform/platform.h"
#include "program_run.h"
#include "remote/publisher_keys.h"
#include "remote/release_client.h"
#include "screen_fixture.h"
#include "shell/actions.h"
#include "shell/addon_switch.h"
#include "shell/game_change.h"
#include "shell/journaled_run.h"
#include "shell/recovery.h"
#include "shell/refusal_box.h"
#include "state/catalogue.h"
#include "support/package_repo.h"
#include "support/wait.h"

namespace tervalis {
namespace {

using test::ScreenFixture;

// A finished run that changed the folder leaves its undo.
void finishARun(test::GameFixture& game) {
    // The run needs something to delete: this file creates the addons folder, and its removal is
    // the change that the undo later gives back.
    game.write("\\addons\\old.ini", "old");
    // Going through runJournaled, and not deleting directly, is what leaves a record of the run;
    // the callers rely on it to see the undo button.
    runJournaled(game.state, "delete-addons", StopToken{}, [](const RunContext& run) {
        deleteTree(run, gamePath(run.state, "\\addons"));
        return WorkEnd::Keep;
    });
}

// The order counts. Tests pick these by index: 0 fetches from the server again, 1 opens the
// release record in the browser, 2 parses the saved local record. The fit test also walks them
// from top to bottom and expects each to start below the one before.
const std::vector<std::string> kRecoveryButtons = {"解决方法1:尝试重新从服务器获取插件数据信息",
                                                   "解决方法2.步骤1:获取data.txt文件",
                                                   "解决方法2.步骤2:解析本地data.txt文件"};

TEST(ActionAreaScreen, PuzzleIsSolvedByDraggingTheWordsIntoTheSentence) {
    ScreenFixture f;
    f.game.state.showOrderPuzzle = true;
    // A failed fetch would bring up the recovery buttons by itself, so their absence below shows
    // that the puzzle holds them back, and their return at the end shows that it was the only
    // thing doing so.
    f.game.state.fetchStatus = FetchStatus::RequestFailed;
    f.harness.frame();
    EXPECT_TRUE(f.harness.showsText("左右拖动下列按钮使其正确排序"));
    EXPECT_FALSE(f.harness.shown("安装/更新插件"));
    for (const std::string& label : kRecoveryButtons) {
        EXPECT_FALSE(f.harness.shown(label)) << "never under the puzzle";
    }
    // The left edge of the first place, noted while 模式 stands there; a word dragged to the front
    // must later start at exactly this x.
    const float firstX = f.harness.item("模式").min.x;

    // A word dropped on itself must keep its place, so 模式 is still word 0 afterwards.
    f.harness.drag("模式", "模式");
    EXPECT_EQ(f.screen.puzzle.word(0), "模式");
    f.harness.drag("我已设置", "模式");
    EXPECT_EQ(f.harness.item("我已设置").min.x, firstX);
    f.harness.drag("游戏为", "窗口全屏");
    // The order is still wrong after this drag, so the puzzle stays; the drop that completes the
    // sentence clears the flag by itself, with no button to confirm it.
    EXPECT_TRUE(f.game.state.showOrderPuzzle);
    f.harness.drag("窗口全屏", "模式");
    EXPECT_FALSE(f.game.state.showOrderPuzzle);
    // The flag fell during the drag, but the install and recovery buttons appear only once another
    // frame is drawn without the puzzle.
    f.harness.frame();
    EXPECT_TRUE(f.harness.shown("安装/更新插件"));
    for (const std::string& label : kRecoveryButtons) {
        EXPECT_TRUE(f.harness.shown(label));
    }
}

TEST(ActionAreaScreen, ButtonLinesFollowTheMode) {
    ScreenFixture f;
    f.harness.frame();
    const std::string reminder = "请确认已将游戏设置为窗口全屏模式!";
    EXPECT_TRUE(f.harness.showsText(reminder));
    // Counts how often the reminder is drawn. Each search starts one byte past the last hit, so
    // the same hit is not counted twice, and the loop ends when find returns npos.
    int reminders = 0;
    for (auto at = f.harness.text().find(reminder); at != std::string::npos;
         at = f.harness.text().find(reminder, at + 1)) {
        ++reminders;
    }
    EXPECT_EQ(reminders, 3);
    // Equal top edges stand for one line of buttons. In DX9 mode the three buttons share a line.
    const float line = f.harness.item("安装/更新插件").min.y;
    EXPECT_EQ(f.harness.item("删除addons目录").min.y, line);
    EXPECT_EQ(f.harness.item("卸载插件").min.y, line);
    EXPECT_FALSE(f.harness.shown("疑难安装/更新"));

    // DX11 mode adds a fourth button, 疑难安装/更新, which takes the room on the first line. The
    // uninstall button then wraps to the next line and must start at the same left edge as the
    // install button.
    f.harness.click("DX11模式");
    const float firstLine = f.harness.item("安装/更新插件").min.y;
    EXPECT_EQ(f.harness.item("疑难安装/更新").min.y, firstLine);
    EXPECT_EQ(f.harness.item("删除addons目录").min.y, firstLine);
    EXPECT_GT(f.harness.item("卸载插件").min.y, firstLine);
    EXPECT_EQ(f.harness.item("卸载插件").min.x, f.harness.item("安装/更新插件").min.x);
}

TEST(ActionAreaScreen, DateGateHoldsTheInstallBack) {
    ScreenFixture f;
    f.game.state.dateGateActive = true;
    // The month counts from zero and the day from one: 4 and 20 are shown as 5月20日.
    f.game.state.gateMonth = 4;
    f.game.state.gateDay = 20;
    f.game.state.fetchStatus = FetchStatus::BadManifest;
    f.harness.frame();
    EXPECT_TRUE(f.harness.showsText("请在 5月20日 游戏更新后安装"));
    EXPECT_FALSE(f.harness.shown("安装/更新插件"));
    EXPECT_TRUE(f.harness.shown(kRecoveryButtons[2]));

    f.harness.click("确定并关闭工具");
    // The fixture only notes the exit code, so the screen lives on after "close" and the same test
    // can go on to press the other button. One entry of 0 means the tool was asked to end once,
    // with success.
    EXPECT_EQ(f.endedWith, std::vector<int>{0});
    EXPECT_FALSE(f.game.exists("\\Installcache\\install.ini")) << "closing does not save";

    f.harness.click("我要提前安装");
    EXPECT_FALSE(f.game.state.dateGateActive);
    f.harness.frame();
    EXPECT_TRUE(f.harness.shown("安装/更新插件"));
}

TEST(ActionAreaScreen, RecoveryButtonsReachTheServiceTheBrowserAndTheSavedRecord) {
    ScreenFixture f;
    // The first three fields make up the address expected below. The match there is exact, so the
    // fourth field showing up in the address opened in the browser would fail the test.
    f.screen.source = {"https://code.example", "owner", "repo", "secret", "", {}};
    // With a run under way the progress view replaces the install buttons, yet the recovery
    // buttons must still be drawn and still work.
    f.game.state.busy = true;
    f.game.state.fetchStatus = FetchStatus::RequestFailed;
    f.harness.frame();
    EXPECT_TRUE(f.harness.showsText("正在行动中"));
    EXPECT_TRUE(f.harness.shown(kRecoveryButtons[0]));

    f.harness.click(kRecoveryButtons[1]);
    EXPECT_EQ(f.game.lastDialog().caption, "获取本地data.txt文件说明");
    EXPECT_EQ(f.opened, std::vector<std::string>{
                            "https://code.example/api/v5/repos/owner/repo/releases/latest"});

    // No record was saved in this game folder, so parsing it ends in BadRecord and a line in the
    // log, in place of the RequestFailed set above.
    f.harness.click(kRecoveryButtons[2]);
    EXPECT_EQ(f.game.state.fetchStatus, FetchStatus::BadRecord);
    EXPECT_TRUE(f.game.log().find("读取文件失败!") != std::string::npos);
}

// With the fetch failed, the offline route's three buttons are in view without
// scrolling whatever the catalogue shows: DX9 with d912pxy's profiles and
// SweetFX's row, DX11, the date gate and the progress view; so is the game's
// notice above them, with them or alone; no line is wider than the window.
TEST(ActionAreaScreen, RecoveryButtonsAndTheGameNoticeFitTheWindowInEveryMode) {
    // Rows are filled by position, and the last four fields default to the common case, so a row
    // names them only as far as it differs. "The same, fetched" ends in true, true, true, false:
    // undo shown, launcher edition, game changed, fetch not failed.
    struct Case {
        const char* name;
        std::int32_t dxMode;
        std::vector<std::size_t> ticked;
        bool dateGate;
        bool busy;
        bool undo = false;
        bool launcher = false;
        bool gameChanged = false;
        bool fetchFailed = true;
    };
    const std::vector<Case> cases = {
        {"DX9", 0, {kArcdps}, false, false},
        {"DX9, d912pxy", 0, {kArcdps, kD912pxy}, false, false},
        {"DX9, d912pxy and SweetFX's row", 0, {kD912pxy}, false, false},
        {"DX11", 1, {kArcdps}, false, false},
        {"DX9, date gate", 0, {kD912pxy}, true, false},
        {"DX9, installing", 0, {kD912pxy}, false, true},
        {"DX9, d912pxy, SweetFX's row and the undo", 0, {kD912pxy}, false, false, true},
        {"the same in a launcher edition", 0, {kD912pxy}, false, false, true, true},
        {"the same with the game's notice", 0, {kD912pxy}, false, false, true, true, true},
        {"the same, fetched", 0, {kD912pxy}, false, false, true, true, true, false},
        {"DX9, date gate, the game's notice and its switch",
         0,
         {kD912pxy},
         true,
         false,
         false,
         false,
         true},
        {"DX11 and the game's notice", 1, {kArcdps}, false, false, true, false, true},
    };
    // One fixture serves all rows, so what a row leaves behind reaches the next. Flags and ticks
    // are set afresh on each pass, but a finished run is not taken back: the rows that expect no
    // undo button in the plain view therefore stand before those with one. The date gate row comes
    // after them and still expects no undo button.
    ScreenFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen looks at the game again once the last case's run is over.
        f.game.state.busy = false;
        f.changeTheGame(c.gameChanged);
        f.game.state.dxMode = c.dxMode;
        // Ticks from the previous row would otherwise stay and change which extra rows and
        // profiles are drawn, and with them the height being measured.
        for (PluginEntry& row : f.game.state.plugins) {
            row.selected = false;
        }
        for (const std::size_t position : c.ticked) {
            f.game.state.plugins[position].selected = true;
        }
        f.game.state.dateGateActive = c.dateGate;
        f.game.state.busy = c.busy;
        f.game.state.fetchStatus = c.fetchFailed ? FetchStatus::RequestFailed : FetchStatus::Fine;
        f.game.state.overseasClient = !c.launcher;
        // The notice shows, and the switch beside the gate, while there are
        // add-ons to switch off.
        if (c.gameChanged) {
            f.game.write("\\bin64\\d3d9.dll", "loader-d3d9");
        } else {
            platform::removeFile(f.game.path("\\bin64\\d3d9.dll"));
        }
        if (c.undo) {
            finishARun(f.game);
        }
        // ImGui works out a window's scroll range from the content of the frame before, so the
        // first frame after a change still carries the last row's sizes and the second one is
        // measured.
        f.harness.frames(2);
        EXPECT_EQ(f.harness.shown(kUndoLabel), c.undo);
        EXPECT_EQ(
            f.harness.showsText(std::string(kGameChangedNotice[0]) + "\n" + kGameChangedNotice[1]),
            c.gameChanged);
        // The window is 340 wide and 550 high, and items must end above its lower padding: with a
        // padding of 8 the limit is 542.
        const float bottom = 550.0f - ImGui::GetStyle().WindowPadding.y;
        if (c.gameChanged) {
            ASSERT_TRUE(f.harness.shown(kSwitchOffLabel));
            EXPECT_LE(f.harness.item(kSwitchOffLabel).max.y, bottom);
            EXPECT_LE(f.harness.item(kSwitchOffLabel).max.x, 340.0f);
        }
        // The lower edge of the last button seen. If one button spans 400 to 420, the next has to
        // start at 420 or lower; the first is only held to the window's top.
        float above = 0.0f;
        for (const std::string& label : kRecoveryButtons) {
            if (!c.fetchFailed) {
                EXPECT_FALSE(f.harness.shown(label));
                continue;
            }
            const test::DrawnItem button = f.harness.item(label);
            EXPECT_GE(button.min.y, above) << label << " overlaps the item above";
            EXPECT_LE(button.max.y, bottom) << label;
            EXPECT_LE(button.max.x, 340.0f) << label;
            above = button.max.y;
        }
        // The scroll range covers everything in the panel, including items not measured one by one
        // above, so zero on both axes means that nothing at all sticks out.
        const ImGuiWindow* panel = ImGui::FindWindowByName("TervalisVC2");
        EXPECT_EQ(panel->ScrollMax.y, 0.0f) << "nothing to scroll";
        EXPECT_EQ(panel->ScrollMax.x, 0.0f) << "nothing wider than the window";
    }
}

// Every tooltip of the first tab lies inside the window, its text wrapped
// between names: the undo's, the switch's, the buttons' and a help marker's.
TEST(ActionAreaScreen, TooltipsLieInsideTheWindow) {
    ScreenFixture f;
    // With an entry file in place the switch has something to move, and the finished run brings up
    // the undo button, so both are there to be hovered.
    f.game.write("\\d3d11.dll", "loader-d3d11");
    finishARun(f.game);
    f.game.select({kArcdps});
    for (const std::int32_t dxMode : {0, 1}) {
        f.game.state.dxMode = dxMode;
        f.harness.frames(2);
        // All positions are gathered before anything is hovered, while the mouse is away from the
        // window.
        std::vector<std::pair<std::string, ImVec2>> hovered;
        for (const char* label : {kUndoLabel, kSwitchOffLabel, "删除addons目录", "卸载插件"}) {
            hovered.push_back({label, f.harness.item(label).center()});
        }
        // This button is drawn in DX11 mode only, so looking it up in DX9 would find nothing.
        if (dxMode == 1) {
            hovered.push_back({"疑难安装/更新", f.harness.item("疑难安装/更新").center()});
        }
        // The help marker stands just right of its row's check box.
        const test::DrawnItem arcdps = f.harness.item("ARCDPS插件");
        // The marker is reached by position and not by label: 20 pixels past the check box's right
        // edge, at half its height.
        hovered.push_back({"(帮助)", ImVec2(arcdps.max.x + 20.0f, arcdps.center().y)});
        for (const auto& [what, at] : hovered) {
            SCOPED_TRACE(what + (dxMode == 0 ? " in DX9" : " in DX11"));
            ImGui::GetIO().MousePos = at;
            // ImGui needs a few frames here: one to notice the mouse over the item, and another to
            // measure a new tooltip before it is shown at its final size and place.
            f.harness.frames(3);
            const auto tooltip = test::shownTooltip();
            ASSERT_TRUE(tooltip);
            EXPECT_GE(tooltip->Min.x, 0.0f);
            EXPECT_LE(tooltip->Max.x, 340.0f);
            EXPECT_LE(tooltip->Max.y, 550.0f);
        }
        // Moves the mouse off the window, so no tooltip is open while the next mode's layout is
        // measured.
        ImGui::GetIO().MousePos = ImVec2(-1.0f, -1.0f);
    }
}

// The install button drives the same download and install threads as the
// command line, against the local package server; the frame never waits.
TEST(ActionAreaScreen, InstallButtonRunsARealInstall) {
    ScreenFixture f;
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    f.screen.source = repo.source();
    // This fetch is over before the click, so the install finds its release data ready and has
    // nothing to wait for.
    fetchReleaseRecord(f.game.state, repo.source());
    f.game.select({kArcdps, 6, kWrapper, 15});
    f.harness.frame();
    f.harness.click("安装/更新插件");
    EXPECT_TRUE(f.game.state.busy);
    bool sawProgress = false;
    // The last argument draws a frame on each round of the wait. The progress text is gone once
    // the run ends, so sawProgress holds on to having seen it.
    ASSERT_TRUE(test::waitFor([&] { return !f.game.state.busy; }, "the install's end",
                              test::kWindowLimit,
                              [&] {
                                  f.harness.frame();
                                  sawProgress = sawProgress || f.harness.showsText("正在行动中");
                              }));
    f.harness.frame();
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(f.harness.shown("安装/更新插件"));
    EXPECT_EQ(f.game.lastDialog().caption, "安装完成!");
    EXPECT_EQ(f.game.read("\\addons\\arcdps\\gw2addon_arcdps.dll"), "arcdps");
    EXPECT_NE(f.game.read("\\Installcache\\install.ini").find("首次使用 = false"),
              std::string::npos);

    // Once nothing runs, each row's bar says what its files are.
    const auto barsRead = [&f](const std::string& arcdps) {
        // The expected text is the row's name, its help marker and its state, joined by spaces.
        // The state may come some time after the run's end, so it is waited for and not read at
        // once.
        return test::waitFor([&] { return f.harness.showsText("ARCDPS插件 (帮助) " + arcdps); },
                             "the rows' states", test::kWindowLimit, [] {});
    };
    EXPECT_TRUE(barsRead("已是最新")) << f.harness.text();
    EXPECT_TRUE(f.harness.showsText("神油工具插件 (帮助) 已是最新"));
    EXPECT_TRUE(f.harness.showsText("配装板插件 (帮助) 未安装"));

    // The finished run can be undone: the button shows while nothing runs,
    // asks, and on Yes puts the folder back.
    f.harness.frame();
    ASSERT_TRUE(f.harness.shown(kUndoLabel));
    // The click itself asks the question, so the Yes has to be waiting before it.
    f.game.dialogs.answerNext(true);
    f.harness.click(kUndoLabel);
    EXPECT_EQ(f.game.lastDialog().caption, "是否撤销?");
    ASSERT_TRUE(f.screen.jobs.undo);
    test::waitFor([&] { return f.screen.jobs.undo->finished(); }, "the undo");
    f.harness.frame();
    EXPECT_FALSE(f.harness.shown(kUndoLabel));
    EXPECT_FALSE(f.game.exists("\\addons\\arcdps\\gw2addon_arcdps.dll"));
    EXPECT_EQ(f.game.lastDialog().caption, "撤销完成!");
    // The bars show the folder after the undo, not the install's 100 %.
    EXPECT_TRUE(barsRead("未安装")) << f.harness.text();
    EXPECT_EQ(f.harness.text().find("100%"), std::string::npos) << f.harness.text();
}

// The switch stands beside the buttons; it asks, moves the entry files aside
// as a job, and its caption then offers to switch them on again.
TEST(ActionAreaScreen, SwitchButtonAsksAndItsCaptionFollowsTheFolder) {
    ScreenFixture f;
    f.game.write("\\d3d11.dll", "loader-d3d11");
    f.harness.frames(2);
    ASSERT_TRUE(f.harness.shown(kSwitchOffLabel));
    EXPECT_EQ(f.harness.item(kSwitchOffLabel).min.y, f.harness.item("卸载插件").min.y)
        << "beside the last button";
    // Off must come first: that pass moves the file aside, and the second pass has it to bring
    // back.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "switching on" : "switching off");
        f.game.dialogs.answerNext(true);
        f.harness.click(on ? kSwitchOnLabel : kSwitchOffLabel);
        ASSERT_TRUE(f.screen.jobs.addonSwitch);
        test::waitFor([&] { return f.screen.jobs.addonSwitch->finished(); }, "the switch");
        const auto dialogs = f.game.dialogs.dialogs();
        // Each pass adds a question and a result box. Counting from the end finds the pair in
        // both: entries 0 and 1 of two after the first pass, 2 and 3 of four after the second.
        ASSERT_GE(dialogs.size(), 2u);
        EXPECT_EQ(dialogs[dialogs.size() - 2].caption, on ? "是否启用插件?" : "是否停用插件?");
        EXPECT_EQ(dialogs.back().caption, on ? "插件已启用!" : "插件已停用!");
        f.harness.frame();
        EXPECT_TRUE(f.harness.shown(on ? kSwitchOffLabel : kSwitchOnLabel));
        EXPECT_EQ(f.game.exists("\\d3d11.dll"), on);
    }
}

// On a gate day with the game's notice up, the switch the notice names stands
// beside the gate's buttons, and works; with nothing to switch off, neither
// the notice nor the switch shows.
TEST(ActionAreaScreen, OnAGateDayTheNoticesButtonIsThere) {
    ScreenFixture f;
    f.game.state.dateGateActive = true;
    f.changeTheGame(true);
    f.harness.frames(2);
    // The game has changed, but no entry file is in place, so there is nothing the notice could
    // ask the player to switch off.
    EXPECT_FALSE(f.harness.showsText(kGameChangedNotice[1])) << "nothing installed";
    EXPECT_FALSE(f.harness.shown(kSwitchOffLabel));

    f.game.write("\\bin64\\d3d9.dll", "loader-d3d9");
    f.harness.frame();
    EXPECT_TRUE(f.harness.showsText(kGameChangedNotice[1]));
    ASSERT_TRUE(f.harness.shown(kSwitchOffLabel));
    EXPECT_TRUE(f.harness.shown("我要提前安装"));
    const test::DrawnItem button = f.harness.item(kSwitchOffLabel);
    EXPECT_LE(button.max.x, 340.0f);
    f.game.dialogs.answerNext(true);
    f.harness.click(kSwitchOffLabel);
    ASSERT_TRUE(f.screen.jobs.addonSwitch);
    test::waitFor([&] { return f.screen.jobs.addonSwitch->finished(); }, "the switch");
    EXPECT_FALSE(f.game.exists("\\bin64\\d3d9.dll"));
    f.harness.frame();
    EXPECT_TRUE(f.harness.shown(kSwitchOnLabel)) << "still beside the gate, to switch back on";
}

// With nothing to switch off, the switch stands disabled and says why when
// hovered; a click asks nothing.
TEST(ActionAreaScreen, NothingToSwitchOffLeavesTheSwitchDisabled) {
    ScreenFixture f;
    f.harness.frames(2);
    ASSERT_TRUE(f.harness.shown(kSwitchOffLabel));
    // A disabled button must swallow the click: neither a question box nor a job may come of it.
    f.harness.click(kSwitchOffLabel);
    EXPECT_TRUE(f.game.dialogs.dialogs().empty());
    EXPECT_FALSE(f.screen.jobs.addonSwitch);
    // ImGui reports no hover on a disabled item unless it is asked to, so this explanation is
    // easily lost when the button's code is changed.
    f.harness.hover(kSwitchOffLabel);
    EXPECT_TRUE(f.harness.showsText("无需停用")) << f.harness.text();
}

// An install pressed while the fetch is held shows the wait with 取消, which
// ends the run before anything is downloaded and brings the buttons back.
TEST(ActionAreaScreen, CancelEndsAnInstallWaitingForTheFetch) {
    ScreenFixture f;
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::PackageServer& server = repo.start();
    // Must be set before the fetch starts. The server then keeps the record back, which leaves the
    // install waiting for as long as the test needs to press 取消.
    server.holdReleaseRecord();
    f.screen.source = repo.source();
    f.game.select({kArcdps, 15});
    f.screen.jobs.fetch = startReleaseFetch(f.game.state, repo.source());
    f.harness.frame();
    f.harness.click("安装/更新插件");
    ASSERT_TRUE(test::waitFor([&] { return f.harness.shown("取消"); }, "the wait's view",
                              test::kWindowLimit, [&] { f.harness.frame(); }));
    EXPECT_TRUE(f.harness.showsText("正在获取插件数据,获取完成后开始安装"));
    f.harness.click("取消");
    ASSERT_TRUE(test::waitFor([&] { return !f.game.state.busy; }, "the run's end",
                              test::kWindowLimit, [&] { f.harness.frame(); }));
    f.harness.frame();
    EXPECT_TRUE(f.harness.shown("安装/更新插件"));
    // The run ended while still waiting: no package was requested and no folder for one was made.
    EXPECT_EQ(server.downloadRequests(), 0);
    EXPECT_FALSE(f.game.exists("\\addons\\arcdps"));
    // Cancelling ended the install, not the fetch. The record is let go so that the fetch can
    // finish, and the wait makes sure it has ended before the server and the game state it uses
    // are destroyed.
    server.letGoReleaseRecord();
    f.screen.jobs.fetch->wait();
}

// A release the fetch refused, drawn: its box once, the date line says it was
// refused, only the fetch-again button below, an install pressed gives the
// refusal's box again and nothing else, and the check tab names it.
TEST(ActionAreaScreen, ARefusedReleaseShowsItsBoxTheDateLineAndOnlyTheFetchAgain) {
    ScreenFixture f;
    test::PackageRepo repo;
    repo.addStandardPackages();
    tools::PackageServer& server = repo.start();
    const tools::Signer publisher;
    const std::string key = publisher.publicKeyText();
    f.screen.source = repo.source();
    // The key text has a comment line first and the key after it, so everything past the first
    // line break is taken: "comment\nKEY" gives "KEY". The keys are added after the source is
    // assigned, as the assignment would replace them. With a publisher key known, a release
    // without a signature is refused.
    addPublisherKeys(f.screen.source.publisherKeys, key.substr(key.find('\n') + 1));
    f.game.select({kArcdps, kWrapper, 15});
    f.screen.jobs.fetch = startReleaseFetch(f.game.state, f.screen.source);
    ASSERT_TRUE(test::waitFor([&] { return f.game.lastDialog().caption == kRefusalCaption; },
                              "the refusal's box", test::kWindowLimit, [&] { f.harness.frame(); }));
    f.harness.frames(3);
    // Counted after three more frames, so a box opened again on each frame would show up here.
    EXPECT_EQ(f.game.dialogs.dialogs().size(), 1u);
    EXPECT_EQ(f.game.lastDialog().text, refusalBoxText(ReleaseRefusal::NotSigned));
    EXPECT_TRUE(f.harness.showsText("最新文件日期: 发布未通过校验"));
    EXPECT_TRUE(f.harness.shown(kRecoveryButtons[0]));
    EXPECT_FALSE(f.harness.shown(kRecoveryButtons[1]));
    EXPECT_FALSE(f.harness.shown(kRecoveryButtons[2]));

    // Noted before the click, so the later comparison tells whether the refused install downloaded
    // anything.
    const int downloads = server.downloadRequests();
    f.harness.click("安装/更新插件");
    ASSERT_TRUE(test::waitFor([&] { return f.game.dialogs.dialogs().size() == 2; },
                              "the install's answer", test::kWindowLimit,
                              [&] { f.harness.frame(); }));
    // The box may come before the run is over. Waiting for its end and drawing three more frames
    // gives a wrongly added third box the time to appear.
    ASSERT_TRUE(test::waitFor([&] { return !f.game.state.busy; }, "the install's end",
                              test::kWindowLimit, [&] { f.harness.frame(); }));
    f.harness.frames(3);
    EXPECT_EQ(f.game.dialogs.dialogs().size(), 2u);
    EXPECT_EQ(f.game.lastDialog().caption, kRefusalCaption);
    EXPECT_EQ(server.downloadRequests(), downloads);

    f.harness.click("检查");
    // The text includes the count, so a second problem in the report would fail this as surely as
    // a missing one.
    ASSERT_TRUE(test::waitFor([&] { return f.harness.showsText("发现1个问题("); },
                              "the report in the tab", test::kWindowLimit));
    EXPECT_TRUE(f.harness.showsText("获取的发布未通过校验"));
    // The window's report must not send the player to the command line tool.
    EXPECT_FALSE(f.harness.showsText("tervalis-cli"));
}

}  // namespace
}  // namespace tervalis
