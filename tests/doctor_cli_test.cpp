/*
 * Builds game folders on disk, runs the real program's doctor command over them and compares its
 * exit code, text report and JSON report with what the folder should give. The usual path is: fill
 * a fixture, often with the sample packages installed, spoil it in one way, run the program as a
 * child process, then search its output. Tests that need a user with fewer rights hand the folder
 * over once its files are written, and narrow the modes only after that, because the set-up itself
 * has to write. They put the rights back where the clean-up needs them, and skip where the user
 * cannot be switched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "doctor_sample.h"
#include "state/game_record.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/pe_builder.h"
#include "support/posix/child_run.h"
#include "support/posix/cli_run.h"
#include "support/posix/ordinary_user.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

// The real command-line program; `prefix` goes before its name (a user switch).
test::CliRun runDoctor(const std::string& arguments, const std::string& prefix = "") {
    return test::runCli("doctor " + arguments, "/", prefix);
}

// The single quotes keep the shell from splitting the path or reading its characters. The text
// ends without a space, so a caller adding an option starts it with one, as in " --json".
std::string game(const test::GameFixture& fixture) {
    return "--game '" + fixture.dir.path() + "'";
}

// Four exit codes are told apart: 0 for a report without problems, 1 for a report with some, 2 for
// a command line that is not accepted, and 4 for a folder that holds no game.
TEST(DoctorCli, ExitCodesSayWhetherAProblemWasFound) {
    test::GameFixture bare;
    test::CliRun clean = runDoctor(game(bare));
    EXPECT_EQ(clean.exitCode, 0) << clean.out;
    EXPECT_NE(clean.out.find("No problems found.\n"), std::string::npos) << clean.out;

    // The same folder just gave 0, so this one file alone accounts for the change to exit code 1.
    bare.write("\\dxgi.dll", "a proxy of someone else's");
    const test::CliRun problem = runDoctor(game(bare));
    EXPECT_EQ(problem.exitCode, 1) << problem.out;
    EXPECT_NE(problem.out.find("Problems: 1\n  - \\dxgi.dll: a DLL no package holds"),
              std::string::npos)
        << problem.out;

    // The folder still holds the stray DLL, so a 2 here shows that the unknown option is refused
    // instead of the problem being reported as 1.
    EXPECT_EQ(runDoctor(game(bare) + " --verbose").exitCode, 2);
    test::TempDir empty;
    const test::CliRun notGame = runDoctor("--game '" + empty.path() + "'");
    EXPECT_EQ(notGame.exitCode, 4);
    EXPECT_NE(notGame.out.find("not a game folder"), std::string::npos) << notGame.out;
    // A folder that does not exist gives the same code as an existing one without a game, and
    // asking for JSON does not change it.
    EXPECT_EQ(runDoctor("--game '" + empty.path() + "/missing' --json").exitCode, 4);
}

// A game updated since the last install is information: the exit code stays
// 0, and scripts read both builds.
TEST(DoctorCli, AnUpdatedGameIsNoProblem) {
    test::GameFixture fixture;
    fixture.write("\\Gw2-64.exe", test::peWithProductVersion("1.0.100.0"));
    ASSERT_TRUE(recordGameVersion(fixture.state));
    fixture.write("\\Gw2-64.exe", test::peWithProductVersion("1.0.200.0") + "patched");
    const test::CliRun text = runDoctor(game(fixture));
    EXPECT_EQ(text.exitCode, 0) << text.out;
    EXPECT_NE(text.out.find("\nGame: updated since the add-ons were last installed or switched: "
                            "Gw2-64.exe then version 1.0.100.0"),
              std::string::npos)
        << text.out;
    const test::CliRun json = runDoctor(game(fixture) + " --json");
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["game"]["changed"], true) << json.out;
    EXPECT_EQ(parsed["game"]["recorded"]["version"], "1.0.100.0");
    EXPECT_EQ(parsed["game"]["file"]["version"], "1.0.200.0");
    // The 7 is the length of "patched", appended to the program above. The size is that of the
    // whole file on disk, while the version is still read from inside it.
    EXPECT_EQ(parsed["game"]["file"]["size"], test::peWithProductVersion("1.0.200.0").size() + 7);
}

// The game record is the player's file: whatever its version line holds, both
// reports are written, and the version arrives escaped like every name.
TEST(DoctorCli, AHostileGameRecordIsReportedEscaped) {
    test::GameFixture fixture;
    // The record is written by hand, because the version has to hold a real escape byte (0x1b) and
    // a byte that is never valid in UTF-8 (0xff).
    fixture.write("\\Installcache\\game-version.txt",
                  "size=1\r\nmodified=1\r\nversion=1.0\x1b[31m\xff\r\n");
    const test::CliRun text = runDoctor(game(fixture));
    EXPECT_EQ(text.exitCode, 0) << text.out;
    // The doubled backslashes make this the visible text: a backslash, an x and two hex digits
    // stand where each raw byte was.
    EXPECT_NE(text.out.find("then version 1.0\\x1b[31m\\xff, dated"), std::string::npos)
        << text.out;
    const test::CliRun json = runDoctor(game(fixture) + " --json");
    // This stops the test before the parse, which throws on anything that is not JSON, a raw 0xff
    // or control byte inside a string included.
    ASSERT_EQ(json.exitCode, 0) << json.out << json.err;
    // Parsing has already undone JSON's own escaping of the backslash, so the value compared here
    // is the same text that the plain report prints.
    EXPECT_EQ(nlohmann::json::parse(json.out)["game"]["recorded"]["version"], "1.0\\x1b[31m\\xff");
}

// Scripts read the same problems as JSON; names from outside arrive escaped,
// so neither the JSON nor a terminal sees a raw control byte or broken UTF-8.
TEST(DoctorCli, JsonCarriesTheProblemsWithHostileNamesEscaped) {
    test::SampleServer sample;
    test::GameFixture fixture;
    test::installSample(fixture, sample, {});
    // Two problems are planted on top of a current install: a cache file that belongs to no
    // package, with a hostile name, and an old DLL under bin64.
    fixture.write("\\Installcache\\evil\x1b[31m\xff.zip", "123");
    fixture.write("\\bin64\\d3d9_arcdps_extras.dll", "old");

    const test::CliRun text = runDoctor(game(fixture));
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Installcache\\evil\\x1b[31m\\xff.zip (3 bytes)"), std::string::npos)
        << text.out;

    const test::CliRun json = runDoctor(game(fixture) + " --json");
    EXPECT_EQ(json.exitCode, 1);
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    // The count is asserted, not just expected, because the lines below index both entries, and
    // reading past the end of a const JSON array is undefined.
    ASSERT_EQ(parsed["problems"].size(), 2u) << json.out;
    EXPECT_EQ(parsed["problems"][0]["kind"], "leftover");
    EXPECT_EQ(parsed["problems"][0]["paths"][0], "\\bin64\\d3d9_arcdps_extras.dll");
    EXPECT_EQ(parsed["problems"][1]["kind"], "unknown-cache-file");
    // A cache file is named relative to Installcache, without a leading backslash, whereas the
    // leftover above is named from the game folder. The text report puts "Installcache\" before
    // the same name.
    EXPECT_EQ(parsed["problems"][1]["paths"][0], "evil\\x1b[31m\\xff.zip");
    EXPECT_EQ(parsed["problems"][1]["size"], 3);
    // Ties the two reports together: each problem's "line" must appear in the text as a complete
    // bullet, from the dash to the line break, so the wording cannot drift apart between them.
    for (const auto& problem : parsed["problems"]) {
        EXPECT_NE(text.out.find("  - " + problem["line"].get<std::string>() + "\n"),
                  std::string::npos)
            << problem["line"];
    }
    EXPECT_EQ(parsed["record"]["origin"], "saved");
    EXPECT_EQ(parsed["settings"]["dxMode"], 0);
}

// A player who cannot write to the folder still gets the report, and the
// folder stays exactly as it was. Root writes through modes: run as nobody.
TEST(DoctorCli, ReadOnlyFolderAsAnOrdinaryUser) {
    test::SampleServer sample;
    test::GameFixture fixture;
    test::installSample(fixture, sample, {});
    fixture.write("\\bin64\\d3d9_arcdps_extras.dll", "old");
    const std::string root = fixture.dir.path();
    // Three results have to be told apart: no value means the user cannot be switched, an empty
    // string means the test already runs as an ordinary user, and any other text is the command to
    // put before the program.
    const std::optional<std::string> asPlayer = test::asOrdinaryUser(root);
    if (!asPlayer) {
        GTEST_SKIP() << "setpriv cannot switch to the user nobody here";
    }
    // The modes are narrowed after the last write and before the snapshot, so a difference between
    // the two snapshots can only come from what happened during the doctor's run.
    ASSERT_EQ(test::runShell("chmod -R a-w '" + root + "'").exitCode, 0);
    const auto before = test::snapshot(root);
    const test::CliRun result = runDoctor(game(fixture), *asPlayer);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    // The three are the game folder and Installcache, neither of which can be written, and the
    // leftover DLL. Being unable to write must not hide the problem that can still be read.
    EXPECT_NE(result.out.find("Problems: 3\n  - the game folder cannot be written by this user"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\n  - \\bin64\\d3d9_arcdps_extras.dll: left"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("  arcdps.zip: current\n"), std::string::npos) << result.out;
    EXPECT_EQ(test::snapshot(root), before);
    // An ordinary user cannot delete entries from a folder without write permission, so it is
    // given back before the fixture goes out of scope.
    test::runShell("chmod -R u+w '" + root + "'");
}

// A folder of another user (mode 700) is named as one this user cannot read;
// its files are not called missing, nor the rows placing them not installed.
TEST(DoctorCli, AFolderThisUserCannotReadIsNamedItsFilesNotMissing) {
    test::SampleServer sample;
    test::GameFixture fixture;
    test::installSample(fixture, sample, {});
    const std::string root = fixture.dir.path();
    const std::optional<std::string> asPlayer = test::asOrdinaryUser(root);
    if (!asPlayer) {
        GTEST_SKIP() << "setpriv cannot switch to the user nobody here";
    }
    // Root's folder to the user nobody; to a test run as an ordinary user, its own
    // folder with a mode that lets no one in.
    const std::string arcdps = fixture.path("\\addons\\arcdps");
    // The two ways differ because root passes any mode and an owner can use mode 700. Run as an
    // ordinary user, the test takes every right from its own folder. Run as root, it must change
    // the owner too, or the user nobody might still get in. The && makes a failure of either step
    // show in the exit code.
    ASSERT_EQ(test::runShell(asPlayer->empty()
                                 ? "chmod 000 '" + arcdps + "'"
                                 : "chown root:root '" + arcdps + "' && chmod 700 '" + arcdps + "'")
                  .exitCode,
              0);
    const test::CliRun result = runDoctor(game(fixture), *asPlayer);
    // Access is put back right after the run and before any check, so the folder can be entered
    // again whatever the checks find.
    test::runShell("chmod 755 '" + arcdps + "'");
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_NE(result.out.find("\n  - \\addons\\arcdps: this user cannot read the folder, so "
                              "nothing in it is judged"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\\addons\\arcdps\\gw2addon_arcdps.dll: not looked at: a folder "
                              "on its way cannot be read\n"),
              std::string::npos)
        << result.out;
    // The row keeps its tick but makes no claim about being installed, since the DLL that would
    // settle it lies in the closed folder.
    EXPECT_NE(result.out.find("  [x] ARCDPS插件: not wholly looked at\n"), std::string::npos)
        << result.out;
    // These two searches cover the whole report, so neither word may turn up in any other row or
    // problem either.
    EXPECT_EQ(result.out.find("missing"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("not installed"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("addons\\arcdps cannot be written"), std::string::npos)
        << "named once, as a folder it cannot read: " << result.out;
}

// The runtime line names the version it found, or says that none is there, or
// why it was not looked at and what would let it.
TEST(DoctorCli, SaysWhatItFoundOfTheRuntime) {
    // Each case is a Wine prefix laid out in a temporary folder, with the runtime line expected
    // for it. `prefix` says whether the game lies beneath a drive_c, and the keys of `dlls` are
    // paths beneath the Windows folder there.
    struct Case {
        std::string name;
        std::map<std::string, std::string> dlls;  // beneath drive_c/windows
        bool prefix;
        std::string line;
    };
    // The last two cases share the 14.26 DLL in system32, which on its own is older than the
    // required 14.27. Adding a 14.29 DLL in syswow64 turns the answer to suitable, so one old DLL
    // does not decide it when a newer one is found.
    const std::vector<Case> cases = {
        {"no prefix",
         {},
         false,
         "VC++ runtime: not checked, the game's Wine prefix was not found (set WINEPREFIX to "
         "check it)"},
        {"none installed",
         {},
         true,
         "VC++ runtime: not installed; install VC++ 2015-2022 x64 14.27 or later"},
        {"14.26 beside missing ones",
         {{"system32/vcruntime140.dll", test::peWithProductVersion("14.26.28720.3")}},
         true,
         "VC++ runtime: 14.26.28720.3, older than 14.27; install VC++ 2015-2022 x64 14.27 or "
         "later"},
        {"14.29 in the 32-bit folder",
         {{"system32/vcruntime140.dll", test::peWithProductVersion("14.26.28720.3")},
          {"syswow64/vcomp140.dll", test::peWithProductVersion("14.29.30133.0")}},
         true,
         "VC++ runtime: suitable (14.29.30133.0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir prefix;
        // With a prefix the game lies at <temp>/drive_c/Games/GW2, so the prefix can be told from
        // the game's own path. Without one it lies at <temp>/GW2, with no drive_c above it.
        const std::string folder = prefix.path() + (c.prefix ? "/drive_c/Games/GW2" : "/GW2");
        test::writeFile(folder + "/Gw2-64.exe", "game");
        for (const auto& [path, bytes] : c.dlls) {
            test::writeFile(prefix.path() + "/drive_c/windows/" + path, bytes);
        }
        // A WINEPREFIX of the machine's own is not asked.
        const test::CliRun run =
            runDoctor("--game '" + folder + "'", "WINEPREFIX='" + prefix.path() + "/missing'");
        // The line breaks on both sides make this match a complete line, so extra words before or
        // after the expected ones would fail.
        EXPECT_NE(run.out.find("\n" + c.line + "\n"), std::string::npos) << run.out;
    }
}

// The problems the doctor prints, in order.
std::vector<std::string> problemsOf(const std::string& out) {
    // The text "\n  - " is 5 characters long, so adding 5 lands on the first character of the
    // problem. The line break that ends it is not passed over, as it also begins the next match:
    // "\n  - a\n  - b\n" gives "a" and then "b". A last line without a break is taken to the end
    // of the text, and a report without bullets gives an empty list.
    std::vector<std::string> problems;
    std::size_t at = 0;
    while ((at = out.find("\n  - ", at)) != std::string::npos) {
        at += 5;
        problems.push_back(out.substr(at, out.find('\n', at) - at));
    }
    return problems;
}

// The folders players bring, each looked at with the saved record and again
// without one: told by the packages in the cache, the problems are the same,
// and only the record can tell an update waiting.
TEST(DoctorCli, SameProblemsWithAndWithoutARecord) {
    // One folder to be judged twice. `installed` chooses between a full sample install and just
    // the saved record, `change` then spoils the folder and may be null, and `problems` must match
    // both reports exactly, order included.
    struct Case {
        std::string name;
        bool installed;
        std::function<void(test::GameFixture&)> change;
        std::vector<std::string> problems;
        // A line the report with the record holds.
        std::string withRecordSays;
        bool asPlayer = false;
    };
    // The paths are captured by value, because the returned function runs long after this call has
    // ended. The source is read only at that time, when the sample install has put it there.
    const auto copy = [](const char* from, const char* to) {
        return [=](test::GameFixture& game) { game.write(to, game.read(from)); };
    };
    // remove_all takes a single file as well as a whole folder, so the same helper serves for one
    // DLL and for the addons tree.
    const auto remove = [](const char* path) {
        return [=](test::GameFixture& game) { std::filesystem::remove_all(game.path(path)); };
    };
    // Begins with a space because the name of the folder goes in front of it; the read-only case
    // uses it for two folders.
    const std::string notWritable =
        " cannot be written by this user: nothing can be installed; run the tool as "
        "administrator, or give this user write access to it";
    const std::vector<Case> cases = {
        {"fresh", false, nullptr, {}, "Add-ons:\n  [x] ARCDPS插件: not installed\n"},
        {"installed and current", true, nullptr, {}, "  arcdps.zip: current\n"},
        {"one package updated in the record",
         true,
         [](test::GameFixture& game) {
             // Only the digest in the record changes and the cached package stays as it was. That
             // makes an update wait, which is not a problem: the list stays empty and the exit
             // code 0.
             game.write("\\Installcache\\data.txt",
                        test::withArcdpsDigest(game.read("\\Installcache\\data.txt"),
                                               "0123456789abcdef0123456789abcdef"));
         },
         {},
         "  arcdps.zip: differs from the record: an update is waiting\n"},
        {"a file replaced by another package's bytes",
         true,
         copy("\\addons\\arcdps\\d3d9_arcdps_MountTool.dll",
              "\\addons\\arcdps\\d3d9_arcdps_SY_CN_Tool.dll"),
         {"\\addons\\arcdps\\d3d9_arcdps_SY_CN_Tool.dll: not the file of sy_cn_tool.zip; "
          "install again"},
         ""},
        {"a ticked add-on deleted",
         true,
         remove("\\addons\\arcdps\\d3d9_arcdps_MountTool.dll"),
         {"神油坐骑插件 is ticked but not installed; install again"},
         ""},
        {"arcdps deleted, its extensions left",
         true,
         remove("\\addons\\arcdps\\gw2addon_arcdps.dll"),
         {"ARCDPS插件 is ticked but not installed; install again",
          "\\addons\\arcdps\\d3d9_arcdps_MountTool.dll (mount_tool.zip): an arcdps extension "
          "without arcdps; install arcdps or delete it",
          "\\addons\\arcdps\\d3d9_arcdps_SY_CN_Tool.dll (sy_cn_tool.zip): an arcdps extension "
          "without arcdps; install arcdps or delete it"},
         ""},
        {"after 删除addons目录",
         true,
         remove("\\addons"),
         {"the addons folder is gone (删除addons目录): no add-on is installed; install again"},
         ""},
        {"an add-on of no package where the loader looks",
         true,
         [](test::GameFixture& game) {
             game.write("\\addons\\oldthing\\gw2addon_oldthing.dll", "someone's add-on");
         },
         {"\\addons\\oldthing\\gw2addon_oldthing.dll: an add-on no package holds, which the "
          "add-on loader loads; delete it unless you know it"},
         ""},
        {"read-only as an unprivileged user",
         true,
         nullptr,
         {"the game folder" + notWritable, "Installcache" + notWritable},
         "",
         true},
    };
    // One server serves all the cases, but each gets a fresh fixture, so the damage done by one
    // cannot reach the next.
    test::SampleServer sample;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture fixture;
        if (c.installed) {
            test::installSample(fixture, sample, {});
        } else {
            fixture.write("\\Installcache\\data.txt", sample.record());
        }
        // A case with nullptr holds an empty std::function, and calling that would throw.
        if (c.change) {
            c.change(fixture);
        }
        std::string prefix;
        if (c.asPlayer) {
            // Comes after the install and the change, which both need to write. A skip leaves the
            // whole test, not just this case; the one case that asks for another user is last in
            // the list, so the others have run by then.
            const std::optional<std::string> asPlayer = test::asOrdinaryUser(fixture.dir.path());
            if (!asPlayer) {
                GTEST_SKIP() << "setpriv cannot switch to the user nobody here";
            }
            prefix = *asPlayer;
            ASSERT_EQ(test::runShell("chmod -R a-w '" + fixture.dir.path() + "'").exitCode, 0);
        }
        const test::CliRun withRecord = runDoctor(game(fixture), prefix);
        EXPECT_EQ(problemsOf(withRecord.out), c.problems) << withRecord.out;
        // An empty problem list must go with exit code 0 and any other with 1, so the waiting
        // update above has to leave the code at 0.
        EXPECT_EQ(withRecord.exitCode, c.problems.empty() ? 0 : 1);
        EXPECT_NE(withRecord.out.find(c.withRecordSays), std::string::npos) << withRecord.out;

        // Root removes it from the read-only folder as well.
        std::filesystem::remove(fixture.path("\\Installcache\\data.txt"));
        const test::CliRun withoutRecord = runDoctor(game(fixture), prefix);
        // Compared with the same list as before: taking the record away may neither add a problem
        // nor hide one.
        EXPECT_EQ(problemsOf(withoutRecord.out), c.problems) << withoutRecord.out;
        EXPECT_NE(withoutRecord.out.find("whether an update is waiting is not checked: run "
                                         "tervalis-cli doctor --fetch"),
                  std::string::npos)
            << withoutRecord.out;
        // This text would mean that a file could not be judged for want of its package; the
        // packages in the cache have to be enough without the record.
        EXPECT_EQ(withoutRecord.out.find("not checked: its package"), std::string::npos)
            << withoutRecord.out;
        // The modes stay narrow until both runs are over, since the second report has to name the
        // same unwritable folders.
        if (c.asPlayer) {
            test::runShell("chmod -R u+w '" + fixture.dir.path() + "'");
        }
    }
}

// A folder the next install writes in that another user owns: the doctor
// names it, as the install would refuse at it.
TEST(DoctorCli, NamesAFolderTheInstallCannotWriteIn) {
    test::SampleServer sample;
    test::GameFixture fixture;
    test::installSample(fixture, sample, {});
    const std::optional<std::string> asPlayer = test::asOrdinaryUser(fixture.dir.path());
    // Skips on an empty string too, which means the test is not root: giving a folder to root, as
    // below, takes root's rights.
    if (!asPlayer || asPlayer->empty()) {
        GTEST_SKIP() << "this needs root to run the program as the user nobody";
    }
    const std::string arcdps = fixture.path("\\addons\\arcdps");
    // Owned by root with mode 0755, the folder can be entered and read by the user nobody but not
    // written. Its files are therefore still judged, unlike with mode 700, and the missing write
    // access is the only thing left to report.
    ASSERT_EQ(::chown(arcdps.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(arcdps.c_str(), 0755), 0);
    const test::CliRun result = runDoctor(game(fixture), *asPlayer);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    // The whole list is compared, so the folder must be named exactly once and nothing inside it
    // may be reported as missing or changed.
    EXPECT_EQ(problemsOf(result.out),
              std::vector<std::string>{
                  "addons\\arcdps cannot be written by this user: nothing can be installed; run "
                  "the tool as administrator, or give this user write access to it"})
        << result.out;
}

}  // namespace
}  // namespace tervalis
