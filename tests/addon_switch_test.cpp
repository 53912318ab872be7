#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "install/addon_switch.h"
#include "install/placement.h"
#include "install/plan_executor.h"
#include "platform/platform.h"
#include "shell/actions.h"
#include "shell/addon_switch.h"
#include "shell/doctor_report.h"
#include "shell/doctor_text.h"
#include "shell/install_flow.h"
#include "shell/recovery.h"
#include "shell/row_states.h"
#include "state/run_journal.h"
#include "state/settings.h"
#include "state/text_escape.h"
#include "support/cut_sweep.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/system.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace tervalis {
namespace {

std::map<std::string, std::string> under(const test::GameFixture& game, const std::string& prefix,
                                         bool inside) {
    auto files = test::folderContents(game.dir.path());
    for (auto it = files.begin(); it != files.end();) {
        it = (it->first.rfind(prefix, 0) == 0) != inside ? files.erase(it) : std::next(it);
    }
    return files;
}

// The game folder as a player's files show it, without the tool's own cache.
std::map<std::string, std::string> gameFiles(const test::GameFixture& game) {
    return under(game, "Installcache", false);
}

SwitchOutcomeKind switchNow(test::GameFixture& game, bool on) {
    auto job = startAddonSwitch(game.state, on);
    EXPECT_TRUE(job);
    if (!job || !test::waitFor([&] { return job->finished(); }, "the switch")) {
        return SwitchOutcomeKind::Refused;
    }
    return job->wait();
}

struct Mode {
    std::string name;
    int dxMode;
    bool launcher;
    std::vector<std::size_t> selected;
    // What switching off moves.
    std::vector<std::string> moved;
};

// Every mode and edition: switching off moves exactly the entry files, leaves
// addons as it was and nothing at an entry name; switching on gives back the
// folder before, byte for byte.
TEST(AddonSwitch, OffThenOnGivesBackTheFolderInEveryMode) {
    const std::vector<Mode> setups = {
        {"dx9 arcdps d912pxy reshade",
         0,
         false,
         {kArcdps, 6, kD912pxy, kReshade, kConfigurationRow},
         {"\\bin64\\d3d9.dll"}},
        {"dx11 arcdps reshade",
         1,
         false,
         {kArcdps, kReshade, kConfigurationRow},
         {"\\d3d11.dll", "\\dxgi.dll"}},
        {"launcher sweetfx", 0, true, {kSweetFx}, {"\\d3d9.dll", "\\dxgi.dll"}},
        {"d912pxy alone", 0, false, {kD912pxy}, {"\\bin64\\d3d9.dll"}},
    };
    for (const Mode& setup : setups) {
        SCOPED_TRACE(setup.name);
        test::GameFixture game;
        game.addStandardPackages();
        game.state.dxMode = setup.dxMode;
        game.state.overseasClient = !setup.launcher;
        for (std::size_t position : setup.selected) {
            game.select({position});
        }
        ASSERT_EQ(installPlugins(game.run(), *game.state.release()).failedCount(), 0);
        game.write("\\addons\\arcdps\\arcdps.ini", "player's settings");
        const auto before = gameFiles(game);
        const auto addons = under(game, "addons", true);

        EXPECT_EQ(switchNow(game, false), SwitchOutcomeKind::Done);
        EXPECT_TRUE(entryFilesInPlace(game.dir.path()).empty());
        EXPECT_EQ(under(game, "addons", true), addons);
        EXPECT_EQ(switchedOffFiles(game.dir.path()), setup.moved);
        EXPECT_TRUE(addonsSwitchedOff(game.state));
        EXPECT_EQ(switchLabel(addonsSwitchedOff(game.state)), std::string(kSwitchOnLabel));
        EXPECT_EQ(game.lastDialog().caption, "插件已停用!");

        EXPECT_EQ(switchNow(game, true), SwitchOutcomeKind::Done) << game.log();
        EXPECT_EQ(gameFiles(game), before);
        EXPECT_FALSE(addonsSwitchedOff(game.state));
        EXPECT_EQ(game.lastDialog().caption, "插件已启用!");
    }
}

// The undo undoes the switch; a file put at an entry's place since stays, and
// the waiting one is kept beside it.
TEST(AddonSwitch, TheUndoUndoesItAndNothingIsLost) {
    test::GameFixture game;
    game.write("\\Gw2-64.exe", "game");
    game.write("\\d3d11.dll", "loader-d3d11");
    game.write("\\dxgi.dll", "reshade");
    game.write("\\addonLoader.dll", "addon-loader");
    const auto before = gameFiles(game);

    EXPECT_EQ(switchNow(game, false), SwitchOutcomeKind::Done);
    EXPECT_EQ(game.read("\\addonLoader.dll"), "addon-loader") << "the loader is no entry file";

    EXPECT_TRUE(canUndoLastRun(game.state));
    EXPECT_EQ(undoLastRun(game.state, {}).outcome, UndoOutcome::Done);
    EXPECT_EQ(gameFiles(game), before);
    EXPECT_FALSE(addonsSwitchedOff(game.state));

    EXPECT_EQ(switchNow(game, false), SwitchOutcomeKind::Done);
    game.write("\\d3d11.dll", "a newer proxy, put there by hand");
    EXPECT_EQ(switchNow(game, true), SwitchOutcomeKind::Done);
    EXPECT_EQ(game.read("\\d3d11.dll"), "a newer proxy, put there by hand");
    EXPECT_EQ(game.read("\\dxgi.dll"), "reshade");
    const auto files = gameFiles(game);
    const auto kept = std::find_if(files.begin(), files.end(), [](const auto& file) {
        return file.first.rfind("d3d11.dll.tervalis-kept-", 0) == 0;
    });
    ASSERT_NE(kept, files.end());
    EXPECT_EQ(kept->second, "loader-d3d11");
    EXPECT_FALSE(addonsSwitchedOff(game.state));

    EXPECT_EQ(switchNow(game, true), SwitchOutcomeKind::NothingToMove);
}

// The question says which undo the switch takes the place of: none when the
// last run is a switch itself, whose undo is only the switch back.
TEST(AddonSwitch, TheQuestionNamesTheUndoItReplaces) {
    struct Case {
        const char* journal;
        bool on;
        std::string lost;
    };
    const std::vector<Case> cases = {
        {nullptr, false, ""},
        {"B\tinstall\nE\n", false, "之后撤销上次操作只能撤销这次停用,上次的安装将不能再撤销"},
        {"B\tdelete-addons\nE\n", true,
         "之后撤销上次操作只能撤销这次启用,上次的删除addons目录将不能再撤销"},
        {"B\tswitch-off\nE\n", true, ""},
        {"B\tswitch-on\nE\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.journal == nullptr ? "no journal" : c.journal);
        test::GameFixture game;
        game.write(c.on ? "\\Installcache\\switched-off\\d3d11.dll" : "\\d3d11.dll", "loader");
        if (c.journal != nullptr) {
            game.write("\\Installcache\\journal.txt", c.journal);
        }
        askToSwitchAddons(game.state,
                          [](Job<SwitchOutcomeKind>) { ADD_FAILURE() << "No starts nothing"; });
        const test::Dialog& asked = game.lastDialog();
        EXPECT_EQ(asked.caption, c.on ? "是否启用插件?" : "是否停用插件?");
        const std::string first = asked.text.substr(0, asked.text.find("\r\n"));
        EXPECT_EQ(first, c.on ? "将把停用时移走的插件加载文件放回原处"
                              : "将把插件加载文件(d3d9.dll、dxgi.dll、d3d11.dll)移到"
                                "Installcache\\switched-off");
        EXPECT_EQ(asked.text.find("不能再撤销") != std::string::npos, !c.lost.empty())
            << asked.text;
        if (!c.lost.empty()) {
            EXPECT_NE(asked.text.find(c.lost), std::string::npos) << asked.text;
        }
        EXPECT_TRUE(game.exists(c.on ? "\\Installcache\\switched-off\\d3d11.dll" : "\\d3d11.dll"));
    }
}

// A switch folder that leads out of the game folder is refused before a file
// moves: no entry file goes out, and none comes in from elsewhere.
TEST(AddonSwitch, ASwitchFolderThatLeadsOutIsRefused) {
    test::GameFixture game;
    test::TempDir elsewhere;
    test::writeFile(elsewhere / "\\d3d9.dll", "from elsewhere");
    if (!test::makeFolderLink(elsewhere.path(), game.path("\\Installcache\\switched-off"))) {
        GTEST_SKIP() << "this system cannot make a link to a folder";
    }
    game.write("\\d3d11.dll", "loader-d3d11");
    LockRefusal refusal = LockRefusal::InUse;
    EXPECT_FALSE(startAddonSwitch(game.state, false, &refusal));
    EXPECT_EQ(refusal, LockRefusal::OutsideLink);
    EXPECT_FALSE(startAddonSwitch(game.state, true, &refusal));
    EXPECT_EQ(game.read("\\d3d11.dll"), "loader-d3d11");
    EXPECT_FALSE(game.exists("\\d3d9.dll"));
    EXPECT_FALSE(platform::pathExists(elsewhere / "\\d3d11.dll"));
}

// Windows and Wine find a DLL in any letter case, so the switch does too; a
// folder where a waiting file belongs is kept as a new file is.
TEST(AddonSwitch, NamesInAnyCaseAndFoldersInTheWayLoseNothing) {
    test::GameFixture game;
    game.write("\\DXGI.dll", "reshade");
    game.write("\\bin64\\D3D9.DLL", "loader-d3d9");
    const auto before = gameFiles(game);
    EXPECT_EQ(switchNow(game, false), SwitchOutcomeKind::Done);
    EXPECT_TRUE(entryFilesInPlace(game.dir.path()).empty());
    EXPECT_EQ(switchedOffFiles(game.dir.path()),
              (std::vector<std::string>{"\\DXGI.dll", "\\bin64\\D3D9.DLL"}));
    EXPECT_EQ(switchNow(game, true), SwitchOutcomeKind::Done);
    EXPECT_EQ(gameFiles(game), before);

    EXPECT_EQ(switchNow(game, false), SwitchOutcomeKind::Done);
    ASSERT_TRUE(platform::makeDirectory(game.path("\\dxgi.dll")));
    EXPECT_EQ(switchNow(game, true), SwitchOutcomeKind::Done);
    EXPECT_TRUE(platform::isDirectory(game.path("\\dxgi.dll")));
    EXPECT_EQ(game.read("\\bin64\\D3D9.DLL"), "loader-d3d9");
    const auto files = gameFiles(game);
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const auto& file) {
        return file.first.rfind("DXGI.dll.tervalis-kept-", 0) == 0 && file.second == "reshade";
    })) << "the waiting file, kept beside what took its place";
    EXPECT_FALSE(addonsSwitchedOff(game.state));
}

// The switch folder's files, by their paths there.
std::map<std::string, std::string> waitingFiles(const test::GameFixture& game) {
    return test::folderContents(game.path("\\Installcache\\switched-off"));
}

std::string native(const std::string& relative) {
    return platform::nativePath(relative).substr(1);
}

bool uninstallNow(test::GameFixture& game) {
    const auto job = startUninstall(game.state);
    return job && test::waitFor([&] { return job->finished(); }, "the uninstall") &&
           !job->wait().error;
}

// A file put at an entry's place while switched off goes aside too, as the
// second of its name; switched on, the one that stood there last is back in
// its place and the first is kept beside it.
TEST(AddonSwitch, AFileSwitchedOffAgainWaitsAsTheSecondOfItsName) {
    test::GameFixture game;
    game.write("\\bin64\\d3d9.dll", "loader-d3d9");
    ASSERT_EQ(switchNow(game, false), SwitchOutcomeKind::Done);
    game.write("\\bin64\\d3d9.dll", "a newer loader");
    ASSERT_EQ(switchNow(game, false), SwitchOutcomeKind::Done);
    EXPECT_TRUE(entryFilesInPlace(game.dir.path()).empty());
    EXPECT_EQ(switchedOffFiles(game.dir.path()),
              (std::vector<std::string>{"\\2\\bin64\\d3d9.dll", "\\bin64\\d3d9.dll"}));
    EXPECT_EQ(game.read("\\Installcache\\switched-off\\2\\bin64\\d3d9.dll"), "a newer loader");

    ASSERT_EQ(switchNow(game, true), SwitchOutcomeKind::Done);
    EXPECT_EQ(game.read("\\bin64\\d3d9.dll"), "a newer loader");
    const auto files = gameFiles(game);
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const auto& file) {
        return file.first.rfind(native("\\bin64\\d3d9.dll.tervalis-kept-"), 0) == 0 &&
               file.second == "loader-d3d9";
    }));
    EXPECT_FALSE(addonsSwitchedOff(game.state));
}

// The loader and an old copy of it in another letter case side by side (Linux
// tells them apart): both go aside, the second beneath "\2", and every reader
// of the waiting files sees both: the doctor, the uninstall (and its undo),
// the switch back, which puts both in their places.
TEST(AddonSwitch, TwoSpellingsOfANameBothGoAsideAndBothComeBack) {
    test::GameFixture game;
    game.write("\\bin64\\d3d9.dll", "loader-d3d9");
    game.write("\\bin64\\D3D9.DLL", "an old loader");
    if (game.read("\\bin64\\d3d9.dll") != "loader-d3d9") {
        GTEST_SKIP() << "this file system takes the two spellings for one name";
    }
    const auto before = gameFiles(game);
    ASSERT_EQ(switchNow(game, false), SwitchOutcomeKind::Done) << game.log();
    EXPECT_TRUE(entryFilesInPlace(game.dir.path()).empty());
    const std::vector<std::string> both = {"\\2\\bin64\\D3D9.DLL", "\\bin64\\d3d9.dll"};
    EXPECT_EQ(switchedOffFiles(game.dir.path()), both);
    EXPECT_EQ(game.read("\\Installcache\\switched-off\\2\\bin64\\D3D9.DLL"), "an old loader");
    EXPECT_EQ(game.read("\\Installcache\\switched-off\\bin64\\d3d9.dll"), "loader-d3d9");
    EXPECT_NE(game.log().find("已停用插件:移开了2个文件"), std::string::npos) << game.log();
    DoctorOptions options;
    options.today = {2026, 0, 31};
    options.judgeRuntime = false;
    EXPECT_EQ(buildDoctorReport(game.dir.path(), options).switchedOff, both);

    const auto switchedOff = waitingFiles(game);
    ASSERT_TRUE(uninstallNow(game));
    EXPECT_FALSE(addonsSwitchedOff(game.state));
    EXPECT_EQ(undoLastRun(game.state, {}).outcome, UndoOutcome::Done);
    EXPECT_EQ(waitingFiles(game), switchedOff);

    ASSERT_EQ(switchNow(game, true), SwitchOutcomeKind::Done);
    EXPECT_EQ(gameFiles(game), before);
    EXPECT_FALSE(addonsSwitchedOff(game.state));
}

// A link at an entry name is moved as a link, where it leads or not, and
// comes back as it was; an uninstall while switched off takes it with the
// rest, and its undo gives it back.
TEST(AddonSwitch, LinksAtEntryNamesMoveAsLinks) {
    struct Case {
        std::string name;
        std::string target;
    };
    const std::vector<Case> cases = {
        {"leading nowhere", native("\\nowhere.dll")},
        {"to an add-on's own file, relative", native("\\addons\\mine\\hook.dll")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        game.write("\\addons\\mine\\hook.dll", "hook");
        if (!test::makeFileLink(c.target, game.path("\\d3d11.dll"))) {
            GTEST_SKIP() << "this system cannot make a link to a file";
        }
        const auto before = gameFiles(game);
        ASSERT_EQ(switchNow(game, false), SwitchOutcomeKind::Done) << game.log();
        EXPECT_TRUE(platform::isLink(game.path("\\Installcache\\switched-off\\d3d11.dll")));
        EXPECT_EQ(waitingFiles(game).at("d3d11.dll"), before.at("d3d11.dll"));
        ASSERT_EQ(switchNow(game, true), SwitchOutcomeKind::Done) << game.log();
        EXPECT_EQ(gameFiles(game), before);

        ASSERT_EQ(switchNow(game, false), SwitchOutcomeKind::Done);
        const auto switchedOff = waitingFiles(game);
        ASSERT_TRUE(uninstallNow(game)) << game.log();
        EXPECT_FALSE(addonsSwitchedOff(game.state));
        EXPECT_EQ(undoLastRun(game.state, {}).outcome, UndoOutcome::Done);
        EXPECT_EQ(waitingFiles(game), switchedOff);
        ASSERT_EQ(switchNow(game, true), SwitchOutcomeKind::Done);
        EXPECT_EQ(gameFiles(game), before);
    }
}

// Wine shows a link made on the host (d3d11.dll -> addons\\mine\\hook.dll,
// which scripts/test leaves) as the file it leads to, and a move would take
// that file: the switch refuses, naming the link, and nothing moves.
TEST(AddonSwitch, ALinkShownAsAFileIsNeverFollowed) {
    const char* fixture = std::getenv("TERVALIS_HOST_LINK_FIXTURE");
    if (fixture == nullptr) {
        GTEST_SKIP() << "needs the host link that scripts/test makes for the run under Wine; "
                        "elsewhere a link is shown as one";
    }
    test::DialogRecorder dialogs;
    AppState state;
    state.gameDir = std::string(fixture) + "\\switch-game";
    const auto job = startAddonSwitch(state, false);
    ASSERT_TRUE(job);
    ASSERT_TRUE(test::waitFor([&] { return job->finished(); }, "the switch"));
    EXPECT_EQ(job->wait(), SwitchOutcomeKind::Failed);
    ASSERT_FALSE(dialogs.dialogs().empty());
    const std::string text = dialogs.dialogs().back().text;
    EXPECT_NE(text.find(escapeForDisplay(state.gameDir + "\\d3d11.dll") +
                        "是链接,这里无法只移动链接本身"),
              std::string::npos)
        << text;
    EXPECT_EQ(test::readFile(state.gameDir + "\\addons\\mine\\hook.dll"), "hook");
    EXPECT_EQ(test::readFile(state.gameDir + "\\d3d11.dll"), "hook");
    EXPECT_FALSE(platform::pathExists(state.gameDir + "\\Installcache\\switched-off\\d3d11.dll"));
}

// Something that is no folder where the switch must go through one: the box
// names it and says what to do, nothing moves, and the last run's journal and
// store stay as they were, its undo with them.
TEST(AddonSwitch, WhatStandsInAMovesWayIsNamedAndNothingMoves) {
    struct Case {
        std::string name;
        bool on;
        std::string entry;
        std::string obstacle;
    };
    const std::vector<Case> cases = {
        {"the switch folder is a file", false, "\\d3d11.dll", "\\Installcache\\switched-off"},
        {"its bin64 is a file", false, "\\bin64\\d3d9.dll", "\\Installcache\\switched-off\\bin64"},
        {"bin64 is a file on the way back", true, "\\bin64\\d3d9.dll", "\\bin64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        game.write(c.entry, "loader");
        game.write("\\dxgi.dll", "reshade");
        ASSERT_EQ(switchNow(game, false), SwitchOutcomeKind::Done);
        if (!c.on) {
            ASSERT_EQ(switchNow(game, true), SwitchOutcomeKind::Done);
            std::filesystem::remove_all(game.path("\\Installcache\\switched-off"));
        } else {
            std::filesystem::remove_all(game.path("\\bin64"));
        }
        game.write(c.obstacle, "in the way");
        const auto files = test::folderContents(game.dir.path());

        EXPECT_EQ(switchNow(game, c.on), SwitchOutcomeKind::Failed) << game.log();
        EXPECT_EQ(test::folderContents(game.dir.path()), files);
        const test::Dialog& box = game.lastDialog();
        EXPECT_EQ(box.caption, c.on ? "启用失败!" : "停用失败!");
        const std::string named = escapeForDisplay(game.path(c.obstacle)) + "不是文件夹";
        EXPECT_NE(
            box.text.find(named + "\r\n游戏目录已恢复到开始之前的样子\r\n请删除或改名它后再试!"),
            std::string::npos)
            << box.text;
        EXPECT_NE(game.log().find((c.on ? "无法移回:" : "无法移动:") + named), std::string::npos)
            << game.log();
        EXPECT_TRUE(canUndoLastRun(game.state));
    }
}

// Switched off, the doctor names the waiting files, calls none of them missing
// and the rows are told switched off.
TEST(AddonSwitch, TheDoctorAndTheRowsTellTheSwitch) {
    test::GameFixture game;
    game.addStandardPackages();
    game.state.dxMode = 1;
    game.select({kArcdps, kConfigurationRow});
    game.write("\\Gw2-64.exe", "game");
    ASSERT_EQ(installPlugins(game.run(), *game.state.release()).failedCount(), 0);
    SettingsStore store;
    saveSettings(game.state, store);
    EXPECT_EQ(switchNow(game, false), SwitchOutcomeKind::Done);

    DoctorOptions options;
    options.today = {2026, 0, 31};
    options.judgeRuntime = false;
    const DoctorReport report = buildDoctorReport(game.dir.path(), options);
    const std::string text = doctorText(report, DoctorLanguage::English);
    EXPECT_TRUE(report.problems.empty()) << text;
    EXPECT_NE(text.find("Add-ons switched off: the loader's entry files wait in "
                        "Installcache\\switched-off (\\d3d11.dll, \\dxgi.dll)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\\d3d11.dll: switched off"), std::string::npos) << text;
    EXPECT_EQ(rowStatesOf(report)[kArcdps], RowState::SwitchedOff);
    EXPECT_STREQ(rowCaption(RowState::SwitchedOff)->text, "已停用");
}

// Either switch ended at any change, as a kill or a power cut would end it, is
// put back by the next start: the folder is then as it was before, never
// between. The switches are the real command line's.
TEST(AddonSwitch, EveryCutSwitchIsPutBackByTheNextStart) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "enable" : "disable");
        test::CutSweep cuts;
        while (const int at = cuts.next()) {
            SCOPED_TRACE("cut at change:" + std::to_string(at));
            test::GameFixture game;
            game.write("\\Gw2-64.exe", "game");
            game.write("\\d3d9.dll", "launcher-d3d9");
            game.write("\\bin64\\d3d9.dll", "loader-d3d9");
            game.write("\\d3d11.dll", "loader-d3d11");
            if (on) {
                ASSERT_EQ(switchNow(game, false), SwitchOutcomeKind::Done);
            }
            const auto files = gameFiles(game);
            const auto code = test::runProgram(
                TERVALIS_CRASHABLE_CLI_PATH, {on ? "enable" : "disable", "--game", game.dir.path()},
                "TERVALIS_TEST_CRASH_AT", "change:" + std::to_string(at));
            ASSERT_TRUE(code.has_value());
            if (*code != 99) {
                EXPECT_EQ(*code, 0);
                EXPECT_EQ(addonsSwitchedOff(game.state), !on);
                cuts.ranToTheEnd();
                continue;
            }
            cuts.cutShort();
            EXPECT_EQ(recoverInterruptedRun(game.state), Recovery::Recovered);
            EXPECT_EQ(gameFiles(game), files);
            EXPECT_EQ(addonsSwitchedOff(game.state), on);
            if (HasFailure()) {
                break;
            }
        }
        EXPECT_GE(cuts.places(), 3);
    }
}

}  // namespace
}  // namespace tervalis
