/*
 * Runs the real command-line program against game folders on disk and judges it by its exit code
 * and its printed text or JSON. Each test prepares a folder through the fixture, sometimes with a
 * full sample install first, spoils it in a known way, and passes its path to the doctor command.
 * The same folder is read as text and as JSON to show that the two agree, and once by a user
 * without write access to show that reporting needs none.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "doctor_sample.h"
#include "support/files.h"
#include "support/game_fixture.h"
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

// The single quotes keep a path with spaces one argument, so the path itself must not contain a
// single quote.
std::string game(const test::GameFixture& fixture) {
    return "--game '" + fixture.dir.path() + "'";
}

TEST(DoctorCli, ExitCodesSayWhetherAProblemWasFound) {
    test::GameFixture bare;
    test::CliRun clean = runDoctor(game(bare));
    EXPECT_EQ(clean.exitCode, 0) << clean.out;
    EXPECT_NE(clean.out.find("No problems found.\n"), std::string::npos) << clean.out;

    // The same folder is used again, so this one added DLL alone accounts for the exit code going
    // from 0 to 1.
    bare.write("\\dxgi.dll", "a proxy of someone else's");
    const test::CliRun problem = runDoctor(game(bare));
    EXPECT_EQ(problem.exitCode, 1) << problem.out;
    EXPECT_NE(problem.out.find("Problems: 1\n  - \\dxgi.dll: a DLL no package holds"),
              std::string::npos)
        << problem.out;

    // An option the command does not know gives 2, and a folder that is not a game folder gives 4,
    // so a script can tell both from 1, a problem found.
    EXPECT_EQ(runDoctor(game(bare) + " --verbose").exitCode, 2);
    test::TempDir empty;
    const test::CliRun notGame = runDoctor("--game '" + empty.path() + "'");
    EXPECT_EQ(notGame.exitCode, 4);
    EXPECT_NE(notGame.out.find("not a game folder"), std::string::npos) << notGame.out;
    EXPECT_EQ(runDoctor("--game '" + empty.path() + "/missing' --json").exitCode, 4);
}

// Scripts read the same problems as JSON; names from outside arrive escaped,
// so neither the JSON nor a terminal sees a raw control byte or broken UTF-8.
TEST(DoctorCli, JsonCarriesTheProblemsWithHostileNamesEscaped) {
    test::SampleServer sample;
    test::GameFixture fixture;
    test::installSample(fixture, sample, {});
    // A hex escape in a C++ literal runs on for as long as hex digits follow; here the [ and the
    // dot end the two escapes. The three bytes of content are the size expected below in both
    // forms.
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
    ASSERT_EQ(parsed["problems"].size(), 2u) << json.out;
    EXPECT_EQ(parsed["problems"][0]["kind"], "leftover");
    EXPECT_EQ(parsed["problems"][0]["paths"][0], "\\bin64\\d3d9_arcdps_extras.dll");
    EXPECT_EQ(parsed["problems"][1]["kind"], "unknown-cache-file");
    // This is the value after JSON parsing, so the backslashes are real characters of the name:
    // the escaping is done before the JSON is written, not by it.
    EXPECT_EQ(parsed["problems"][1]["paths"][0], "evil\\x1b[31m\\xff.zip");
    EXPECT_EQ(parsed["problems"][1]["size"], 3);
    // Each problem's line must appear in the text report as a whole list item, which ties the two
    // outputs together without repeating the wording here.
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
    const std::optional<std::string> asPlayer = test::asOrdinaryUser(root);
    if (!asPlayer) {
        GTEST_SKIP() << "setpriv cannot switch to the user nobody here";
    }
    ASSERT_EQ(test::runShell("chmod -R a-w '" + root + "'").exitCode, 0);
    // Modification times are part of the snapshot, so a file rewritten with the same bytes would
    // also show as a change.
    const auto before = test::snapshot(root);
    const test::CliRun result = runDoctor(game(fixture), *asPlayer);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_NE(result.out.find("Problems: 1\n  - \\bin64\\d3d9_arcdps_extras.dll"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("  arcdps.zip: current\n"), std::string::npos) << result.out;
    EXPECT_EQ(test::snapshot(root), before);
    // Without write permission on the folders an ordinary user could not delete what is in them,
    // so it is given back for the cleanup. The checks before this are EXPECTs, which do not return
    // early and skip it.
    test::runShell("chmod -R u+w '" + root + "'");
}

}  // namespace
}  // namespace tervalis
