#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "doctor_sample.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/posix/child_run.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

struct Result {
    int exitCode;
    std::string out;
};

// The real command-line program; `prefix` goes before its name (a user switch).
// A run that has not ended within the limit is ended and fails the test.
Result runDoctor(const std::string& arguments, const std::string& prefix = "") {
    const std::string command =
        prefix + " '" TERVALIS_CLI_PATH "' doctor " + arguments + " 2>/dev/null";
    const test::ChildOutput run = test::runShell(command);
    if (!run.exitCode) {
        ADD_FAILURE() << "tervalis-cli doctor " << arguments << " did not end within "
                      << test::kProgramLimit.count() << " s and was ended; its output:\n"
                      << run.out;
    }
    return {run.exitCode.value_or(-1), run.out};
}

std::string game(const test::GameFixture& fixture) {
    return "--game '" + fixture.dir.path() + "'";
}

TEST(DoctorCli, ExitCodesSayWhetherAProblemWasFound) {
    test::GameFixture bare;
    Result clean = runDoctor(game(bare));
    EXPECT_EQ(clean.exitCode, 0) << clean.out;
    EXPECT_NE(clean.out.find("No problems found.\n"), std::string::npos) << clean.out;

    bare.write("\\dxgi.dll", "a proxy of someone else's");
    const Result problem = runDoctor(game(bare));
    EXPECT_EQ(problem.exitCode, 1) << problem.out;
    EXPECT_NE(problem.out.find("Problems: 1\n  - \\dxgi.dll: a DLL no package holds"),
              std::string::npos)
        << problem.out;

    EXPECT_EQ(runDoctor(game(bare) + " --verbose").exitCode, 2);
    test::TempDir empty;
    const Result notGame = runDoctor("--game '" + empty.path() + "'");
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
    fixture.write("\\Installcache\\evil\x1b[31m\xff.zip", "123");
    fixture.write("\\bin64\\d3d9_arcdps_extras.dll", "old");

    const Result text = runDoctor(game(fixture));
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Installcache\\evil\\x1b[31m\\xff.zip (3 bytes)"), std::string::npos)
        << text.out;

    const Result json = runDoctor(game(fixture) + " --json");
    EXPECT_EQ(json.exitCode, 1);
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    ASSERT_EQ(parsed["problems"].size(), 2u) << json.out;
    EXPECT_EQ(parsed["problems"][0]["kind"], "leftover");
    EXPECT_EQ(parsed["problems"][0]["paths"][0], "\\bin64\\d3d9_arcdps_extras.dll");
    EXPECT_EQ(parsed["problems"][1]["kind"], "unknown-cache-file");
    EXPECT_EQ(parsed["problems"][1]["paths"][0], "evil\\x1b[31m\\xff.zip");
    EXPECT_EQ(parsed["problems"][1]["size"], 3);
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
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to hand the folder to the user nobody";
    }
    const std::string setpriv = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
    if (std::system((setpriv + " true 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "setpriv cannot switch to the user nobody here";
    }
    test::SampleServer sample;
    test::GameFixture fixture;
    test::installSample(fixture, sample, {});
    fixture.write("\\bin64\\d3d9_arcdps_extras.dll", "old");
    const std::string root = fixture.dir.path();
    ASSERT_EQ(
        std::system(
            ("chown -R nobody:nogroup '" + root + "' && chmod -R a-w '" + root + "'").c_str()),
        0);
    const auto before = test::snapshot(root);
    const Result result = runDoctor(game(fixture), setpriv);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_NE(result.out.find("Problems: 1\n  - \\bin64\\d3d9_arcdps_extras.dll"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("  arcdps.zip: current\n"), std::string::npos) << result.out;
    EXPECT_EQ(test::snapshot(root), before);
    std::system(("chmod -R u+w '" + root + "'").c_str());
}

}  // namespace
}  // namespace tervalis
