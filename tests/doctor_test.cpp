/*
 * Tests the report made on a game folder, what it counts as a problem and what it merely tells,
 * and the tab that makes it on a worker. Most folder tests install the sample, alter the folder,
 * build a report and compare its problems, rows or text; some write the few files they need into a
 * bare fixture. The tab tests hand in a callback instead of a real check and wait until the tab is
 * idle before they read a result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "doctor_sample.h"
#include "install/expected_layout.h"
#include "install/placement.h"
#include "minisign_signer.h"
#include "platform/platform.h"
#include "remote/minisign.h"
#include "shell/doctor_report.h"
#include "shell/doctor_tab.h"
#include "shell/doctor_text.h"
#include "state/game_folder_lock.h"
#include "state/game_record.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/zip_builder.h"

namespace tervalis {
namespace {

using test::installSample;
using test::SampleServer;
using test::SampleSetup;
using test::snapshot;

// A fixed day and no judgement of the runtime keep the result from changing with the date or the
// machine the tests run on.
DoctorReport report(const test::GameFixture& game) {
    DoctorOptions options;
    options.today = {2026, 0, 31};
    options.judgeRuntime = false;
    return buildDoctorReport(game.dir.path(), options);
}

// The report's order is kept, so comparing with an expected list checks the order of the problems
// as well as their wording.
std::vector<std::string> problemLines(const DoctorReport& report) {
    std::vector<std::string> lines;
    for (const DoctorProblem& problem : report.problems) {
        lines.push_back(problemLine(problem, DoctorLanguage::English));
    }
    return lines;
}

// The digest has the 32 hex digits of an MD5 but belongs to no sample package. The cached zip and
// the placed files stay as they are, so only the record moves on.
std::string changeArcdpsDigest(const std::string& record) {
    return test::withArcdpsDigest(record, "0123456789abcdef0123456789abcdef");
}

// Game folders built from the sample packages, each changed the way players'
// folders go wrong: the problems the report finds, and the folder, Installcache
// included, byte for byte as it was.
TEST(Doctor, FindsWhatTheLayoutDoesNotExplainAndChangesNothing) {
    // Built by a constructor, not member by member: GCC 12 at -O3 takes the
    // members of a half-built braced case for uninitialised on the path that
    // unwinds a throw.
    struct Case {
        // In each initialiser the outer name is the member and the inner one the parameter, so the
        // moves take from the by-value arguments.
        Case(std::string name, SampleSetup setup, std::function<void(test::GameFixture&)> change,
             std::vector<std::string> problems)
            : name(std::move(name)),
              setup(std::move(setup)),
              change(std::move(change)),
              problems(std::move(problems)) {}
        std::string name;
        // How the sample is installed before the change is made.
        SampleSetup setup;
        // Null for a folder left as installed; the loop tests it first, because calling an empty
        // std::function throws.
        std::function<void(test::GameFixture&)> change;
        // Whole English lines in the report's order; an empty list means that nothing may be
        // found.
        std::vector<std::string> problems;
    };
    // Stands ahead of the table because some cases capture it by reference and call it later, in
    // the loop.
    const auto copyFile = [](test::GameFixture& game, const std::string& from,
                             const std::string& to) { game.write(to, game.read(from)); };
    // A setup's braces fill its fields in order: DirectX mode (0 is DX9, 1 is DX11), launcher
    // edition, selected rows, troubleshooting. With three values given, troubleshooting stays
    // false. A bare {} takes the defaults: DX9, no launcher, arcdps, rows 6 and 7, the wrapper and
    // the configuration row.
    const std::vector<Case> cases = {
        {"clean DX9 with every graphics add-on",
         {0, false, {kArcdps, 6, 7, kD912pxy, kReshade, kSweetFx, kWrapper, kConfigurationRow}},
         nullptr,
         {}},
        {"clean DX11",
         {1, false, {kArcdps, 6, 7, kReshade, kWrapper, kConfigurationRow}},
         nullptr,
         {}},
        {"clean DX11 troubleshooting install",
         {1, false, {kArcdps, 6, 7, kReshade, kWrapper, kConfigurationRow}, true},
         nullptr,
         {}},
        {"clean launcher edition",
         {0, true, {kArcdps, 6, 7, kD912pxy, kReshade, kSweetFx, kWrapper, kConfigurationRow}},
         nullptr,
         {}},
        {"clean DX9 without arcdps",
         {0, false, {kD912pxy, kReshade, kSweetFx, kConfigurationRow}},
         nullptr,
         {}},
        {"arcdps twice: an old manual install as bin64\\d3d9.dll",
         {},
         [&](test::GameFixture& game) {
             copyFile(game, "\\addons\\arcdps\\gw2addon_arcdps.dll", "\\bin64\\d3d9.dll");
         },
         {"arcdps is there more than once (\\addons\\arcdps\\gw2addon_arcdps.dll, "
          "\\bin64\\d3d9.dll): the game crashes; delete the copies outside \\addons\\arcdps"}},
        {"arcdps twice: an old arcdps that no package holds, told by its exports",
         {},
         [](test::GameFixture& game) {
             // No package holds these bytes, so the export names are what can tell the file as
             // arcdps. The next case puts other exports at the same path and gets the line for an
             // unknown DLL instead.
             game.write("\\bin64\\d3d9.dll", test::peWithExports({"e0", "e3", "e5", "e8"}));
         },
         {"arcdps is there more than once (\\addons\\arcdps\\gw2addon_arcdps.dll, "
          "\\bin64\\d3d9.dll): the game crashes; delete the copies outside \\addons\\arcdps"}},
        {"an extension's exports are no arcdps",
         {},
         [](test::GameFixture& game) {
             game.write("\\bin64\\d3d9.dll",
                        test::peWithExports({"get_init_addr", "get_release_addr"}));
         },
         {"\\bin64\\d3d9.dll: a DLL no package holds, where the game loads Direct3D; move it "
          "away unless you know it, then install again"}},
        {"the loader twice",
         {},
         [&](test::GameFixture& game) {
             copyFile(game, "\\addonLoader.dll", "\\bin64\\addonLoader.dll");
         },
         {"addonLoader.dll is there more than once (\\addonLoader.dll, "
          "\\bin64\\addonLoader.dll): delete all but \\addonLoader.dll"}},
        {"DX9's loader left while DX11 is saved",
         {1, false, {kArcdps, kWrapper, kConfigurationRow}},
         [](test::GameFixture& game) {
             // These are the bytes of the d3d9.dll in peizi.zip, so the report can name the
             // package and the other mode. The next case writes unknown bytes to the same path and
             // can be told only as a DLL no package holds.
             game.write("\\bin64\\d3d9.dll",
                        test::readFile(std::string(TERVALIS_SAMPLE_SOURCE) + "/peizi/d3d9.dll"));
         },
         {"\\bin64\\d3d9.dll is d3d9.dll (peizi.zip), placed for the other DirectX mode; "
          "install again in the saved mode"}},
        {"an unknown bin64\\d3d9.dll",
         {},
         [](test::GameFixture& game) { game.write("\\bin64\\d3d9.dll", "someone's proxy"); },
         {"\\bin64\\d3d9.dll: a DLL no package holds, where the game loads Direct3D; move it "
          "away unless you know it, then install again"}},
        {"ReShade placed for DX11 while DX9 is saved",
         {0, false, {kArcdps, kReshade, kWrapper, kConfigurationRow}},
         [&](test::GameFixture& game) {
             // ReShade's own folder stays as the install left it, so the one problem is the extra
             // copy at the place DX11 uses.
             copyFile(game, "\\addons\\ReShade64\\gw2addon_ReShade64.dll", "\\dxgi.dll");
         },
         {"\\dxgi.dll is gw2addon_ReShade64.dll (ReShade64.zip), placed for the other DirectX "
          "mode; install again in the saved mode"}},
        {"a leftover from the cleanup lists",
         {},
         [](test::GameFixture& game) {
             // The text is no package's content, so the path is what the file is known by.
             game.write("\\bin64\\d3d9_arcdps_extras.dll", "an old extension");
         },
         {"\\bin64\\d3d9_arcdps_extras.dll: left from an earlier install; delete it or install "
          "again"}},
        {"extensions without arcdps",
         {},
         [](test::GameFixture& game) {
             // One deleted file gives three lines: the ticked row that is no longer installed,
             // then one for each extension the default selection placed beside arcdps.
             platform::removeFile(game.path("\\addons\\arcdps\\gw2addon_arcdps.dll"));
         },
         {"ARCDPS插件 is ticked but not installed; install again",
          "\\addons\\arcdps\\d3d9_arcdps_MountTool.dll (mount_tool.zip): an arcdps extension "
          "without arcdps; install arcdps or delete it",
          "\\addons\\arcdps\\d3d9_arcdps_SY_CN_Tool.dll (sy_cn_tool.zip): an arcdps extension "
          "without arcdps; install arcdps or delete it"}},
        {"arcdps again where the add-on loader looks",
         {},
         [&](test::GameFixture& game) {
             copyFile(game, "\\addons\\arcdps\\gw2addon_arcdps.dll",
                      "\\addons\\old\\gw2addon_arcdps.dll");
         },
         {"arcdps is there more than once (\\addons\\arcdps\\gw2addon_arcdps.dll, "
          "\\addons\\old\\gw2addon_arcdps.dll): the game crashes; delete the copies outside "
          "\\addons\\arcdps"}},
        {"ReShade again where the add-on loader looks",
         {0, false, {kArcdps, kReshade, kWrapper, kConfigurationRow}},
         [&](test::GameFixture& game) {
             // The expected line lists the paths in byte order, where the '-' after ReShade64
             // (0x2D) sorts before the backslash (0x5C), so the stray copy comes first. The file
             // to keep is still the one in the add-on's own folder, not the first of the list.
             copyFile(game, "\\addons\\ReShade64\\gw2addon_ReShade64.dll",
                      "\\addons\\ReShade64-old\\gw2addon_ReShade64.dll");
         },
         {"gw2addon_ReShade64.dll is there more than once where the add-on loader loads it "
          "(\\addons\\ReShade64-old\\gw2addon_ReShade64.dll, "
          "\\addons\\ReShade64\\gw2addon_ReShade64.dll): delete all but "
          "\\addons\\ReShade64\\gw2addon_ReShade64.dll"}},
        {"an older ReShade of the same name, and a copy the system named",
         {0, false, {kArcdps, kReshade, kWrapper, kConfigurationRow}},
         [&](test::GameFixture& game) {
             // Neither the case of the name nor the bytes agree with the packaged file, yet it
             // counts as another copy, and its path is shown as written on disk.
             game.write("\\addons\\old\\GW2ADDON_RESHADE64.DLL", "an older build");
             // This copy has the packaged bytes under a longer name. It lies in the add-on's own
             // folder, which does not excuse it.
             copyFile(game, "\\addons\\ReShade64\\gw2addon_ReShade64.dll",
                      "\\addons\\ReShade64\\gw2addon_ReShade64 - Copy.dll");
         },
         {"gw2addon_ReShade64.dll is there more than once where the add-on loader loads it "
          "(\\addons\\ReShade64\\gw2addon_ReShade64 - Copy.dll, "
          "\\addons\\ReShade64\\gw2addon_ReShade64.dll, "
          "\\addons\\old\\GW2ADDON_RESHADE64.DLL): delete all but "
          "\\addons\\ReShade64\\gw2addon_ReShade64.dll"}},
        {"ReShade not ticked, its tree left and a copy beside it",
         {},
         [&](test::GameFixture& game) {
             // The default selection has no ReShade, so neither copy is the right one: the advice
             // ends in "all but one" rather than a path, and the tree left behind is a problem of
             // its own.
             game.write("\\addons\\ReShade64\\gw2addon_ReShade64.dll", "reshade");
             game.write("\\addons\\mine\\gw2addon_ReShade64.dll", "reshade");
         },
         {"gw2addon_ReShade64.dll is there more than once where the add-on loader loads it "
          "(\\addons\\ReShade64\\gw2addon_ReShade64.dll, "
          "\\addons\\mine\\gw2addon_ReShade64.dll): delete all but one",
          "\\addons\\ReShade64: left from an earlier install; delete it or install again"}},
        {"an unknown add-on in arcdps's folder",
         {},
         [](test::GameFixture& game) {
             // The mixed case of GW2Addon matters: the name must still be taken as one the add-on
             // loader loads. Lying in a known add-on's folder does not make the file part of that
             // add-on.
             game.write("\\addons\\arcdps\\GW2Addon_Extra.dll", "someone's add-on");
         },
         {"\\addons\\arcdps\\GW2Addon_Extra.dll: an add-on no package holds, which the add-on "
          "loader loads; delete it unless you know it"}},
        {"a ticked add-on partly there",
         {0, false, {kArcdps, kReshade, kWrapper, kConfigurationRow}},
         [](test::GameFixture& game) {
             // With one file gone and the rest in place, the row gets the line that counts missing
             // files (here 1), not the "not installed" line that a missing arcdps DLL gives above.
             platform::removeFile(game.path("\\addons\\ReShade64\\DefaultPreset.ini"));
         },
         {"ReShade插件 is ticked but not wholly installed (files missing: 1); install again"}},
        {"an outdated cached package: an update waits, nothing is wrong",
         {},
         [](test::GameFixture& game) {
             // The placed files still agree with the cached zip; both are merely older than the
             // record, which must not be called a fault of the folder.
             game.write("\\Installcache\\data.txt",
                        changeArcdpsDigest(game.read("\\Installcache\\data.txt")));
         },
         {}},
        {"a cache file no package names",
         {},
         [](test::GameFixture& game) { game.write("\\Installcache\\arcdps-old.zip", "12345"); },
         {"Installcache\\arcdps-old.zip (5 bytes): no package of the record; delete it to free "
          "the space"}},
        {"no cache at all",
         {},
         [](test::GameFixture& game) { std::filesystem::remove_all(game.path("\\Installcache")); },
         {}},
        {"an install cut short",
         {0, false, {kArcdps, kWrapper, kConfigurationRow}},
         [](test::GameFixture& game) {
             // Both entries can be read, so this is a run cut short. A journal with an entry that
             // cannot be read is another kind of problem, tested further down.
             game.write("\\Installcache\\journal.txt", "B\tinstall\nC\taddonLoader.dll\n");
         },
         {"an install or uninstall was cut short; start the tool, or run tervalis-cli rollback, "
          "to put the folder back"}},
    };
    // One server serves all the cases, while each case gets a game folder of its own, so no change
    // reaches the next case.
    SampleServer sample;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        installSample(game, sample, c.setup);
        if (c.change) {
            c.change(game);
        }
        // Taken after the change and before the report, so that a difference in the second
        // snapshot can come only from making the report.
        const auto before = snapshot(game.dir.path());
        const DoctorReport found = report(game);
        EXPECT_TRUE(found.inspected) << found.failure;
        EXPECT_EQ(problemLines(found), c.problems) << doctorText(found, DoctorLanguage::English);
        EXPECT_EQ(snapshot(game.dir.path()), before);
        EXPECT_EQ(found.troubleshootLayout, c.setup.troubleshoot);
    }
}

// A file the player has edited and a record newer than the cache are both told in the report's
// details, and neither counts as a problem. Packages are gathered by name and files by path, so
// that each expectation can ask for a single entry.
TEST(Doctor, TellsTheRowsThePackagesAndTheRecord) {
    SampleServer sample;
    test::GameFixture game;
    installSample(game, sample, {0, false, {kArcdps, 6, 7, kD912pxy, kWrapper, kConfigurationRow}});
    game.write("\\addons\\d912pxy\\config.ini", "the player's own profile");
    game.write("\\Installcache\\data.txt",
               changeArcdpsDigest(game.read("\\Installcache\\data.txt")));
    const DoctorReport found = report(game);
    EXPECT_TRUE(found.problems.empty()) << doctorText(found, DoctorLanguage::English);
    ASSERT_TRUE(found.record);
    EXPECT_EQ(found.record->origin, PackageRecord::Origin::Saved);
    std::map<std::string, PackageCheck::State> packages;
    for (const PackageCheck& package : found.packages) {
        packages[package.name] = package.state;
    }
    EXPECT_EQ(packages["arcdps.zip"], PackageCheck::State::UpdateWaiting);
    EXPECT_EQ(packages["d912pxy.zip"], PackageCheck::State::Current);
    // count() looks without adding; operator[] would insert the very name that should be absent.
    EXPECT_EQ(packages.count("ReShade64.zip"), 0u) << "neither ticked nor cached";

    std::map<std::string, PlacedFileCheck::State> files;
    for (const RowCheck& row : found.rows) {
        // For row 12 the right side is false even when it is ticked; for every other row,
        // installed must equal ticked.
        EXPECT_EQ(row.installed, row.selected && row.row != 12) << kCatalogue[row.row].displayName;
        for (const PlacedFileCheck& file : row.files) {
            files[file.path] = file.state;
        }
    }
    // The bytes differ from the package's, but for this file that is told as the player's own
    // version, not as damage.
    EXPECT_EQ(files["\\addons\\d912pxy\\config.ini"], PlacedFileCheck::State::Kept);
    EXPECT_EQ(files["\\addons\\arcdps\\gw2addon_arcdps.dll"], PlacedFileCheck::State::Package);
    EXPECT_EQ(files["\\bin64\\d3d9.dll"], PlacedFileCheck::State::Package);
    EXPECT_EQ(files.count("\\addons\\sct\\sct.ini"), 0u) << "the install deletes it";
}

// With a publisher key the doctor compares with the signed manifest saved
// beside data.txt, and says so; a record without one is named not signed.
TEST(Doctor, TellsTheKeysTheSignerAndTheSequences) {
    SampleServer sample;
    test::GameFixture game;
    installSample(game, sample, {});
    const tools::Signer publisher;
    // The release's manifest is a string inside data.txt, hence two parses. The copy is altered
    // below while data.txt stays as it was, so the doctor's answers show which of the two it
    // compared with.
    nlohmann::json manifest = nlohmann::json::parse(
        nlohmann::json::parse(game.read("\\Installcache\\data.txt"))["body"].get<std::string>());
    for (nlohmann::json& file : manifest["files"]) {
        // No sample package has this SHA-256, yet all but arcdps must come out Current below, so a
        // package's state here follows the MD5. Only arcdps gets another MD5, and only it has an
        // update waiting.
        file["sha256"] = std::string(64, 'a');
        if (file["name"] == "arcdps.zip") {
            file["md5"] = "0123456789abcdef0123456789abcdef";
        }
    }
    DoctorOptions options;
    options.today = {2026, 0, 31};
    options.judgeRuntime = false;
    // Emptied first, so that the test's key is the only one and at(0) below is sure to be it,
    // whatever keys the options begin with.
    options.keys = {};
    // The key text is a comment line followed by the key itself, so everything up to the first
    // newline is cut off.
    addPublisherKeys(options.keys,
                     publisher.publicKeyText().substr(publisher.publicKeyText().find('\n') + 1));
    const std::string keyId = keyIdText(options.keys.keys.at(0).id);

    // Made before the signed manifest is written: the key is known, but the cache holds just
    // data.txt. The underscore keeps the name apart from the keyword.
    const DoctorReport unsigned_ = buildDoctorReport(game.dir.path(), options);
    ASSERT_TRUE(unsigned_.record);
    EXPECT_EQ(unsigned_.record->signedBy, "");
    const std::string unsignedText = doctorText(unsigned_, DoctorLanguage::English);
    EXPECT_NE(
        unsignedText.find("Publisher key: " + keyId + "; only releases it signed are installed"),
        std::string::npos)
        << unsignedText;
    EXPECT_NE(unsignedText.find(", not signed"), std::string::npos) << unsignedText;

    game.write("\\Installcache\\manifest.json", manifest.dump());
    // A signature covers exact bytes. Both dump() calls give the same text because the manifest
    // does not change between them; an edit in between would leave file and signature at odds.
    game.write("\\Installcache\\manifest.json.minisig", publisher.sign(manifest.dump(), "seq:4"));
    // Key id, a space, then the sequence: this 4 is what the report must give back as the highest
    // accepted from that key.
    game.write("\\Installcache\\release-sequence.txt", keyId + " 4\r\n");
    const DoctorReport signedReport = buildDoctorReport(game.dir.path(), options);
    ASSERT_TRUE(signedReport.record);
    EXPECT_EQ(signedReport.record->signedBy, keyId);
    const std::string text = doctorText(signedReport, DoctorLanguage::English);
    EXPECT_NE(text.find(", signed by key " + keyId), std::string::npos) << text;
    EXPECT_NE(text.find("Highest release sequence accepted from key " + keyId + ": 4"),
              std::string::npos)
        << text;
    const std::string chinese = doctorText(signedReport, DoctorLanguage::Chinese);
    EXPECT_NE(chinese.find("发布者公钥: " + keyId + "; 只安装由此公钥签名的版本"),
              std::string::npos)
        << chinese;
    EXPECT_NE(chinese.find("公钥 " + keyId + " 已接受的最高发布序号: 4"), std::string::npos)
        << chinese;
    // The update waiting for arcdps, told package by package below, does not make a problem here
    // either.
    EXPECT_TRUE(signedReport.problems.empty()) << text;
    for (const PackageCheck& package : signedReport.packages) {
        EXPECT_EQ(package.state, package.name == "arcdps.zip" ? PackageCheck::State::UpdateWaiting
                                                              : PackageCheck::State::Current)
            << package.name;
    }

    // The signed files stay in the cache while the keys go, so this line of the report has to
    // follow the options, not what the folder holds.
    options.keys = {};
    EXPECT_NE(doctorText(buildDoctorReport(game.dir.path(), options), DoctorLanguage::English)
                  .find("Publisher key: none built in; releases are not signature-checked"),
              std::string::npos);
}

// Without a record the cache's packages still tell the files: each row's
// package is the one holding the names its steps use, and of two such, the
// one whose bytes are in place.
TEST(Doctor, WithoutARecordTellsFilesByTheCachedPackages) {
    SampleServer sample;
    test::GameFixture game;
    installSample(game, sample, {});
    platform::removeFile(game.path("\\Installcache\\data.txt"));
    // Like arcdps.zip, this package holds a d3d9.dll, so two cached packages now fit the arcdps
    // row and names alone cannot choose between them.
    game.addCachedFile("arcdps-old.zip", {{"d3d9.dll", "an older arcdps"}});
    const auto statesOfFiles = [](const DoctorReport& found) {
        std::map<std::string, PlacedFileCheck::State> files;
        for (const RowCheck& row : found.rows) {
            for (const PlacedFileCheck& file : row.files) {
                files[file.path] = file.state;
            }
        }
        return files;
    };
    // One pass keeps the arcdps the install placed, the other writes the text held in
    // arcdps-old.zip. The file must be told as a package's own both times, which works only if the
    // choice between the two zips follows the bytes in place.
    for (const char* arcdps : {"", "an older arcdps"}) {
        SCOPED_TRACE(arcdps);
        if (*arcdps != '\0') {
            game.write("\\addons\\arcdps\\gw2addon_arcdps.dll", arcdps);
        }
        const DoctorReport found = report(game);
        EXPECT_FALSE(found.record);
        EXPECT_TRUE(found.packages.empty()) << "no currency without a record";
        EXPECT_EQ(problemLines(found), std::vector<std::string>{});
        const auto files = statesOfFiles(found);
        // Without this check an empty map would pass, since the loop below would then test
        // nothing.
        EXPECT_FALSE(files.empty());
        for (const auto& [path, state] : files) {
            EXPECT_EQ(state, PlacedFileCheck::State::Package) << path;
        }
    }
}

// A package of 50,000 entries written as zip -fz does, behind a stub its
// offsets do not count: every entry is read and judged, none of them there.
TEST(Doctor, ReadsEveryEntryOfALargePrefixedZip64Package) {
    SampleServer sample;
    test::GameFixture game;
    installSample(game, sample, {0, false, {kArcdps, kD912pxy, kWrapper, kConfigurationRow}});
    // Below the 65,535 entries a plain zip can count, so the number alone would not call for
    // Zip64; rawZip has to be told to write it.
    constexpr std::size_t kEntries = 50000;
    std::vector<test::RawZipEntry> entries;
    entries.reserve(kEntries);
    for (std::size_t i = 0; i < kEntries; ++i) {
        entries.emplace_back("d912pxy/shaders/" + std::to_string(i) + ".cso");
    }
    // Replaces the cached package after the install: the row's files are now the 50,000 names in
    // this zip, while the folder still holds what the sample's package placed.
    game.write("\\Installcache\\d912pxy.zip", test::rawZip(entries, {"a stub", false, true}));
    const DoctorReport found = report(game);
    const RowCheck& row = found.rows.at(kD912pxy);
    // A reader that stopped early, or that took the offsets without allowing for the stub, would
    // come out with another count.
    EXPECT_EQ(row.files.size(), kEntries);
    EXPECT_FALSE(row.installed) << "none of the package's files is in the folder";
}

// A run that holds the folder is reported; a folder without a lock file gets none.
TEST(Doctor, ProbesTheLockOnlyWhenItsFileIsThere) {
    test::GameFixture game;
    const std::string lock = game.path("\\Installcache\\install.lock");
    EXPECT_EQ(report(game).lock, DoctorReport::LockState::NoLockFile);
    EXPECT_FALSE(platform::pathExists(lock));
    {
        // The block sets how long the lock is held: leaving it destroys the holder and frees the
        // lock, but the lock file stays. The look after the block therefore finds Free and not
        // NoLockFile.
        auto held = GameFolderLock::take(game.state);
        ASSERT_TRUE(held);
        const DoctorReport found = report(game);
        EXPECT_EQ(found.lock, DoctorReport::LockState::Held);
        EXPECT_EQ(problemLines(found),
                  (std::vector<std::string>{"an install or uninstall is running in this folder; "
                                            "wait for its end"}));
    }
    EXPECT_EQ(report(game).lock, DoctorReport::LockState::Free);
    // A look that must not take the lock even for a moment (the rows' states,
    // while the player may start a run) leaves it alone.
    DoctorOptions unprobed;
    unprobed.judgeRuntime = false;
    unprobed.probeLock = false;
    // The lock file exists by now, as the Free just before shows, so NoLockFile is also the answer
    // when the probe was not asked for. A caller who turns the probe off cannot read it as proof
    // that the file is missing.
    EXPECT_EQ(buildDoctorReport(game.dir.path(), unprobed).lock,
              DoctorReport::LockState::NoLockFile);
    auto again = GameFolderLock::take(game.state);
    EXPECT_TRUE(again) << "the probe gave the lock back";
}

// What earlier put-backs left is named: a damaged journal as the problem
// that stops every run, the folders it was set aside in, the files an undo
// kept, and a store left without its journal.
TEST(Doctor, NamesWhatTheJournalAndTheUndoLeft) {
    test::GameFixture game;
    // The "%zz" is no valid percent escape, so the entry cannot be read, and the journal must be
    // called damaged rather than cut short.
    game.write("\\Installcache\\journal.txt", "B\tinstall\nC\tbroken%zz\nE\n");
    game.write("\\Installcache\\damaged-1\\journal.txt", "B\tinstall\n");
    game.write("\\addons\\arcdps\\gw2addon_arcdps.dll.tervalis-kept-20261215", "newer");
    // This store is judged twice. While a journal lies beside it, even a damaged one, it is not an
    // orphan; once the journal is removed further down, it is.
    game.write("\\Installcache\\rb\\1", "moved aside");
    DoctorReport found = report(game);
    // Fatal, because the next line reads problems[0], which an empty list does not have.
    ASSERT_EQ(found.problems.size(), 1u);
    EXPECT_EQ(found.problems[0].kind, DoctorProblem::Kind::DamagedJournal);
    // These paths are relative to the game folder, with the platform's separator and none in
    // front, unlike the backslash paths in the problem lines.
    EXPECT_EQ(found.setAsideJournals,
              std::vector<std::string>{"Installcache" + std::string(1, platform::kSeparator) +
                                       "damaged-1"});
    const std::string sep(1, platform::kSeparator);
    EXPECT_EQ(found.keptFiles,
              std::vector<std::string>{"addons" + sep + "arcdps" + sep +
                                       "gw2addon_arcdps.dll.tervalis-kept-20261215"});
    EXPECT_FALSE(found.orphanStore);
    const std::string text = doctorText(found, DoctorLanguage::English);
    EXPECT_NE(text.find("Kept by an undo, changed since its run: addons"), std::string::npos)
        << text;
    EXPECT_NE(text.find("rollback --set-aside"), std::string::npos) << text;

    platform::removeFile(game.path("\\Installcache\\journal.txt"));
    found = report(game);
    // The set-aside folder, the kept file and the store are all still there, so they are told
    // without counting as problems.
    EXPECT_TRUE(found.problems.empty());
    EXPECT_TRUE(found.orphanStore);
}

// Gw2-64.exe against what the last install recorded, with both builds'
// versions and dates: information, never a problem.
TEST(Doctor, TellsTheGameAgainstItsRecordAsInformation) {
    test::GameFixture game;
    const std::int64_t installed = 1767225600;
    // 6 * 24 * 3600 is 518,400 seconds, enough for the two builds to have different dates in any
    // time zone.
    const std::int64_t updated = installed + 6 * 24 * 3600;
    const auto build = [&game](const std::string& version, std::int64_t written) {
        game.write("\\Gw2-64.exe", test::peWithProductVersion(version));
        // Set after the write, which would otherwise leave the present time on the file. The
        // assertion leaves only this lambda, not the test.
        ASSERT_TRUE(platform::setFileTimes(game.path("\\Gw2-64.exe"), {written, written, written}));
    };
    // The expected dates go through localDate and timeText at run time, so the lines hold in
    // whatever time zone the test runs.
    const std::string then = "version 1.0.100.0, dated " + timeText(platform::localDate(installed));
    const std::string now = "version 1.0.200.0, dated " + timeText(platform::localDate(updated));
    // Each step acts on the folder the step before it left, so their order is part of the test: a
    // build appears, it is recorded, then a newer build replaces it while the record still names
    // 1.0.100.0.
    struct Step {
        const char* name;
        std::function<void()> act;
        // The whole English line, whereas the Chinese text is only a piece to look for.
        std::string line;
        const char* chinese;
    };
    const std::vector<Step> steps = {
        {"never installed", [&] { build("1.0.100.0", installed); },
         "Game: Gw2-64.exe " + then + "; not recorded yet, each install records it",
         "游戏: Gw2-64.exe 版本1.0.100.0, 日期"},
        {"installed", [&] { ASSERT_TRUE(recordGameVersion(game.state)); },
         "Game: Gw2-64.exe " + then + ", as when the add-ons were last installed or switched",
         ", 与上次安装或启用/停用插件时相同"},
        {"updated since", [&] { build("1.0.200.0", updated); },
         "Game: updated since the add-ons were last installed or switched: Gw2-64.exe then " +
             then + "; now " + now +
             "; if the game crashes at start, switch the add-ons off (停用插件, tervalis-cli "
             "disable) until they are updated",
         "游戏: 上次安装或启用/停用插件后已更新: Gw2-64.exe 当时版本1.0.100.0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const DoctorReport found = report(game);
        EXPECT_TRUE(found.problems.empty()) << doctorText(found, DoctorLanguage::English);
        const std::string english = doctorText(found, DoctorLanguage::English);
        // The newline on either side makes the find match a full line, so words added before or
        // after it would fail.
        EXPECT_NE(english.find("\n" + step.line + "\n"), std::string::npos) << english;
        EXPECT_NE(doctorText(found, DoctorLanguage::Chinese).find(step.chinese), std::string::npos);
    }
}

// A folder without a game and a path that does not exist must both come back as not inspected, and
// looking at them must not create an Installcache.
TEST(Doctor, RefusesWhatIsNoGameFolder) {
    test::TempDir dir;
    DoctorOptions options;
    options.judgeRuntime = false;
    EXPECT_FALSE(buildDoctorReport(dir.path(), options).inspected);
    EXPECT_FALSE(buildDoctorReport(dir / "\\missing", options).inspected);
    EXPECT_FALSE(platform::pathExists(dir / "\\Installcache"));
}

// The layout is the install's own: every file the sample install placed is in
// it, and nothing else is.
TEST(Doctor, ExpectedLayoutIsWhatTheInstallLeaves) {
    SampleServer sample;
    const SampleSetup setup{
        0, true, {kArcdps, 6, kD912pxy, kReshade, kSweetFx, kWrapper, kConfigurationRow}};
    test::GameFixture game;
    installSample(game, sample, setup);
    const DoctorReport found = report(game);
    std::vector<std::string> placed;
    for (const RowCheck& row : found.rows) {
        for (const PlacedFileCheck& file : row.files) {
            EXPECT_EQ(file.state, PlacedFileCheck::State::Package) << file.path;
            // Rows give paths with backslashes; the walk below gives the platform's own form, so
            // one side has to be converted before the lists can be compared.
            placed.push_back(platform::nativePath(file.path));
        }
    }
    std::vector<std::string> inFolder;
    const std::string root = game.dir.path();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // Cutting off just the root leaves the leading separator, which the rows' paths have too.
        const std::string relative = entry.path().string().substr(root.size());
        // rfind(prefix, 0) gives 0, taken as false, when the path begins with Installcache, and
        // npos, taken as true, when it does not. This drops the cache, and the next two conditions
        // drop the executables that the install did not place.
        if (entry.is_regular_file() && relative.rfind(platform::nativePath("\\Installcache"), 0) &&
            relative != platform::nativePath("\\Gw2-64.exe") &&
            relative != platform::nativePath("\\GW2WGLauncher.exe")) {
            inFolder.push_back(relative);
        }
    }
    // A directory walk has no set order, so both lists are sorted. Duplicates are kept, so a file
    // listed under two rows would make the lists differ.
    std::sort(placed.begin(), placed.end());
    std::sort(inFolder.begin(), inFolder.end());
    EXPECT_EQ(placed, inFolder);
}

// The report is made on a worker; a run or put-back that ends makes it stale,
// and the next frame the tab is shown makes it again. Each new report, and
// each recheck, brings the view back to its top.
TEST(Doctor, TabRunsOnAWorkerAndFollowsTheRuns) {
    // One gate for each expected check keeps its report unfinished until the test opens it, so the
    // running state can be looked at without a race. They are declared before the tab whose
    // callback refers to them, and so outlive it.
    std::array<std::promise<void>, 3> opens;
    std::array<std::shared_future<void>, 3> gates;
    for (std::size_t i = 0; i < opens.size(); ++i) {
        gates[i] = opens[i].get_future().share();
    }
    std::atomic<int> runs{0};
    DoctorTab tab([&] {
        // The number of finished checks picks the gate: 0 for the first, 1 for the second. A
        // fourth check would make at() throw instead of slipping through.
        gates.at(static_cast<std::size_t>(runs.load())).wait();
        ++runs;
        DoctorReport report;
        report.inspected = true;
        report.version = "1.0";
        report.gameDir = "C:\\Games\\GW2";
        // Months count from 0, so this is shown as 2027-01-03 18:12:05, and the status takes only
        // the time from it.
        report.madeAt = {2027, 0, 3, 18, 12, 5};
        report.problems.push_back({DoctorProblem::Kind::RunInProgress, {}, "", 0});
        return report;
    });
    EXPECT_TRUE(tab.view().running) << "not yet shown";
    // The number stands for the runs that have ended so far. Shown again with 0, the tab keeps its
    // report; shown with 1, it finds the report stale and starts another check.
    tab.shown(0);
    const DoctorTabView running = tab.view();
    EXPECT_TRUE(running.running);
    EXPECT_EQ(running.status, kDoctorRunningLine);
    EXPECT_EQ(running.text, "");
    opens[0].set_value();
    test::waitFor([&] { return !tab.working(); }, "the report");
    // Kept in a variable because reading the view uses up toTop: the call after this one must have
    // it false.
    const DoctorTabView done = tab.view();
    EXPECT_EQ(done.status, "发现1个问题(18:12:05)");
    EXPECT_TRUE(done.toTop);
    EXPECT_FALSE(tab.view().toTop) << "only once";
    EXPECT_NE(done.text.find("检查时间: 2027-01-03 18:12:05\n"), std::string::npos) << done.text;
    EXPECT_NE(done.text.find("此目录中有安装或卸载正在进行"), std::string::npos) << done.text;
    EXPECT_EQ(tab.copyText(), done.text);
    tab.shown(0);
    EXPECT_FALSE(tab.working()) << "showing the tab again does not run it again";

    tab.shown(1);
    const DoctorTabView stale = tab.view();
    EXPECT_TRUE(stale.running);
    EXPECT_EQ(stale.status, kDoctorStaleLine);
    EXPECT_EQ(stale.text, done.text) << "the old report stays until the new one is there";
    opens[1].set_value();
    test::waitFor([&] { return !tab.working(); }, "the report after the run");
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(tab.view().toTop);
    tab.shown(1);
    EXPECT_FALSE(tab.working());

    // The number is the same as before, so a mere showing would do nothing, but a recheck starts a
    // check anyway. Its jump to the top comes at once, while the third gate is still shut.
    tab.recheck(1);
    EXPECT_TRUE(tab.view().toTop) << "at the press";
    opens[2].set_value();
    test::waitFor([&] { return !tab.working(); }, "the second report");
    EXPECT_EQ(runs, 3);
}

// A tab whose worker cannot start says why where its report would have been,
// and a later check starts one.
TEST(Doctor, TabWhoseWorkerCannotStartSaysWhy) {
    // Refuses only a thread with this name, so others can still start.
    platform::setThreadStartRefusal([](const std::string& what) { return what == "检查"; });
    DoctorTab tab([] {
        DoctorReport report;
        report.inspected = true;
        return report;
    });
    tab.shown(0);
    // The start is tried within shown(), so the refusal can be lifted right after it. If it
    // stayed, the recheck below would be refused as well.
    platform::setThreadStartRefusal(nullptr);
    const DoctorTabView refused = tab.view();
    EXPECT_FALSE(refused.running);
    EXPECT_EQ(refused.status, "无法启动线程:检查(Resource temporarily unavailable)");
    tab.recheck(0);
    test::waitFor([&] { return !tab.working(); }, "the report");
    // The callback leaves madeAt unset, which is why the time reads 00:00:00.
    EXPECT_EQ(tab.view().status, "没有发现问题(00:00:00)");
}

// A check that throws ends where its report would have been, and the next
// check runs again.
TEST(Doctor, TabWhoseCheckThrowsSaysSoAndRunsAgain) {
    std::atomic<int> runs{0};
    // The first call throws on the worker and later ones succeed. An exception that left a
    // thread's function would end the whole program, so it has to be caught there and turned into
    // the status.
    DoctorTab tab([&]() -> DoctorReport {
        if (++runs == 1) {
            throw std::runtime_error("the folder went away");
        }
        DoctorReport report;
        report.inspected = true;
        return report;
    });
    tab.shown(0);
    test::waitFor([&] { return !tab.working(); }, "the failed check");
    const DoctorTabView failed = tab.view();
    EXPECT_FALSE(failed.running);
    EXPECT_EQ(failed.status, "检查意外中止");
    // With no report to copy, the copied text is the status line itself.
    EXPECT_EQ(tab.copyText(), "检查意外中止");
    tab.recheck(0);
    test::waitFor([&] { return !tab.working(); }, "the second check");
    EXPECT_EQ(tab.view().status, "没有发现问题(00:00:00)");
}

}  // namespace
}  // namespace tervalis
