/*
 * Builds the sample repository in process, serves it from a local PackageServer and takes it
 * through the program's own path: fetch the release record, download, install, then look at the
 * placed files. SampleServer and install() carry that path for the unsigned tests, while the
 * signed test sets up its own server because it signs between building and serving. Placed files
 * are recognised by their first line, which names their package. The remaining tests cover the
 * choice of a gate date and the refusal of a file without the sample marker.
 */
#include "sample_repo.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "minisign_signer.h"
#include "package_server.h"
#include "platform/platform.h"
#include "remote/http_client.h"
#include "remote/manifest.h"
#include "remote/publisher_keys.h"
#include "remote/release_client.h"
#include "remote/release_sequence.h"
#include "shell/install_flow.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace tervalis {
namespace {

// The sample repository of the repo, built and served on 127.0.0.1.
class SampleServer {
  public:
    // Uses EXPECT throughout because gtest's ASSERT macros return from the function, which a
    // constructor does not allow. The folder is built before the server starts on it.
    SampleServer() {
        std::string error;
        // No gate date is given, which is what lets the tests below see the date gate off.
        built = tools::buildSampleRepository({TERVALIS_SAMPLE_SOURCE, output.path(), std::nullopt},
                                             error);
        EXPECT_TRUE(built) << error;
        tools::ServerOptions options;
        options.folder = output.path();
        server = std::make_unique<tools::PackageServer>(options);
        EXPECT_TRUE(server->start());
    }

    RemoteSource source() const {
        return {server->baseUrl(), "tervalis", "gw2-addons", "", server->archiveUrl(), {}};
    }

    // Declared before the server, so it is destroyed after it: the server goes before the folder
    // it serves.
    test::TempDir output;
    bool built = false;
    std::unique_ptr<tools::PackageServer> server;
};

// Fetches the sample's release record and installs the ticked rows as the
// install button does, to the end of the run.
void install(test::GameFixture& game, const SampleServer& sample) {
    AppState& state = game.state;
    // Has to come before the install, which takes its files from the record fetched here.
    fetchReleaseRecord(state, sample.source());
    // Declared before the job and so destroyed after it; the job was started with this store.
    SettingsStore store;
    const auto job = startInstall(state, store, false);
    ASSERT_TRUE(job);
    test::waitFor([&] { return job->finished(); }, "the download and install run");
}

// The first line of a placed file names the sample and the package it came from.
std::string firstLine(const test::GameFixture& game, const std::string& relative) {
    const std::string text = game.read(relative);
    // Without a line end find gives npos, and substr then returns the whole text.
    return text.substr(0, text.find('\n'));
}

// Each catalogue row must be complete enough to download and check: a file name, a size above
// zero, an address and an MD5 of 32 hex digits.
TEST(SampleRepository, ServesEveryCatalogueRowWithTheGateOff) {
    SampleServer sample;
    test::GameFixture game;
    fetchReleaseRecord(game.state, sample.source());
    EXPECT_EQ(game.state.fetchStatus, FetchStatus::Fine);
    EXPECT_FALSE(game.state.dateGateActive);
    EXPECT_EQ(game.state.release()->d912pxyMd5.size(), 32u);
    const auto release = game.state.release();
    for (const PluginEntry& entry : game.state.plugins) {
        SCOPED_TRACE(entry.displayName);
        const ReleaseRow& row = releaseRow(game.state, *release, entry);
        EXPECT_NE(row.remoteFileName, "");
        EXPECT_EQ(row.expectedMd5.size(), 32u);
        EXPECT_GT(row.expectedSize, 0);
        EXPECT_NE(row.downloadUrl, "");
    }
}

// Every row downloaded from the sample and installed, in each mode, and the
// add-ons' stand-alone placements: each ends without a failed item, and the
// placed files are the sample files the placement rules name.
TEST(SampleRepository, InstallsEveryRowInBothModes) {
    struct Case {
        std::string name;
        std::int32_t dxMode;
        bool launcher;
        std::vector<std::size_t> selected;
        // A sample of the placed files, not the full list; files that a case does not name are not
        // checked.
        std::map<std::string, std::string> placed;  // relative path -> source package
    };
    std::vector<std::size_t> everyRow;
    for (std::size_t position = 0; position < kPluginCount; ++position) {
        everyRow.push_back(position);
    }
    // The same place can be filled from different packages, which is why the source is checked and
    // not just the file's presence. \bin64\d3d9.dll comes from peizi.zip when every row is ticked,
    // but from d912pxy.zip without arcdps; \dxgi.dll comes from sweetfx.zip, peizi.zip and
    // ReShade64.zip in turn.
    const std::vector<Case> cases = {
        {"dx9, launcher edition, every row",
         0,
         true,
         everyRow,
         {{"\\addons\\arcdps\\gw2addon_arcdps.dll", "arcdps.zip"},
          {"\\addons\\arcdps\\d3d9_arcdps_sytool.dll", "recipe_search.zip"},
          {"\\addons\\sct\\fonts\\fanzhengmiaowu.ttf", "peizi.zip"},
          {"\\addons\\d3d9_wrapper\\gw2addon_d3d9_wrapper.dll", "d3d9_wrapper.zip"},
          {"\\addons\\d912pxy\\gw2addon_d912pxy.dll", "d912pxy.zip"},
          {"\\addons\\d912pxy\\config.ini", "peizi.zip"},
          {"\\addons\\ReShade64\\reshade-shaders\\Shaders\\Sharpen.fx", "ReShade64.zip"},
          {"\\bin64\\d3d9.dll", "peizi.zip"},
          {"\\d3d9.dll", "wgd3d9.zip"},
          {"\\d3d9_chainload.dll", "sweetfx.zip"},
          {"\\dxgi.dll", "sweetfx.zip"}}},
        {"dx11, every row",
         1,
         false,
         everyRow,
         {{"\\addons\\ReShade64\\gw2addon_ReShade64.dll", "ReShade64.zip"},
          {"\\d3d11.dll", "peizi.zip"},
          {"\\dxgi.dll", "peizi.zip"},
          {"\\addonLoader.dll", "peizi.zip"}}},
        {"dx9, graphics add-ons without arcdps",
         0,
         false,
         {kD912pxy, kReshade, kSweetFx, kWrapper, 15},
         {{"\\d912pxy\\config.ini", "peizi.zip"},
          {"\\bin64\\d3d9.dll", "d912pxy.zip"},
          {"\\bin64\\d3d9_chainload.dll", "sweetfx.zip"},
          {"\\bin64\\dxgi.dll", "sweetfx.zip"},
          {"\\dxgi.dll", "ReShade64.zip"}}},
    };
    // One server is enough for all the cases, since each installs into a game folder of its own.
    SampleServer sample;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        AppState& state = game.state;
        state.dxMode = c.dxMode;
        // The state holds the opposite of the case's flag: the launcher edition is the client that
        // is not overseas.
        state.overseasClient = !c.launcher;
        for (std::size_t position : c.selected) {
            game.select({position});
        }
        install(game, sample);
        // Both the log and the final dialog are checked: the log for an error count of zero, the
        // dialog for a run that reached its end.
        EXPECT_NE(game.log().find("错误数量:0\r\n"), std::string::npos) << game.log();
        EXPECT_EQ(game.lastDialog().caption, "安装完成!") << game.lastDialog().text;
        for (const auto& [relative, package] : c.placed) {
            const std::string line = firstLine(game, relative);
            // rfind from position 0 can match only at the very start, so this asks whether the
            // line begins with the marker.
            EXPECT_EQ(line.rfind(tools::kSampleMarker, 0), 0u) << relative;
            EXPECT_NE(line.find("from " + package), std::string::npos) << relative << ": " << line;
        }
    }
}

// What a second run in the same folder shows: the packages come from the
// cache, and the d912pxy in place is the sample's current one, so the player is
// asked before it is reinstalled.
TEST(SampleRepository, ASecondInstallUsesTheCacheAndAsksAboutD912pxy) {
    SampleServer sample;
    test::GameFixture game;
    game.select({kArcdps, kD912pxy, kWrapper, 15});
    install(game, sample);
    // Marks where the second run's lines begin; the first run did download, and its lines would
    // spoil the search below.
    const std::size_t firstRun = game.log().size();
    install(game, sample);
    const std::string secondRun = game.log().substr(firstRun);
    EXPECT_EQ(secondRun.find("开始下载文件"), std::string::npos) << secondRun;
    EXPECT_NE(secondRun.find("发现已存在的同版本D912PXY插件\r\n"), std::string::npos) << secondRun;
    const auto dialogs = game.dialogs.dialogs();
    // Needed before the next line: with a single dialog, size() - 2 would wrap round to a huge
    // index.
    ASSERT_GE(dialogs.size(), 2u);
    // The question is the last dialog but one, since the closing message of the run comes after
    // it.
    EXPECT_TRUE(dialogs[dialogs.size() - 2].question);
    EXPECT_EQ(dialogs[dialogs.size() - 2].caption, "是否重装D912PXY插件?");
    EXPECT_EQ(dialogs.back().caption, "安装完成!");
}

// Checks the date picked for the gate: seven days ahead, but never past the end of the year. It
// then checks that a date given to the build ends up in its index.
TEST(SampleRepository, GateDateLiesAheadWithinTheYear) {
    struct Case {
        platform::LocalDate today;
        std::optional<platform::LocalDate> date;
    };
    // Months count from 0, so {2026, 5, 10} is 10 June and gives 17 June. From 25 February seven
    // days reach day 32: less 29 days in leap year 2028 that is 3 March, less 28 in 2027 it is 4
    // March. 27 December would pass into January and is held at the 31st, and on 31 December no
    // day is left, so there is no date.
    const std::vector<Case> cases = {
        {{2026, 5, 10}, platform::LocalDate{2026, 5, 17}},
        {{2028, 1, 25}, platform::LocalDate{2028, 2, 3}},  // leap February
        {{2027, 1, 25}, platform::LocalDate{2027, 2, 4}},
        {{2026, 11, 27}, platform::LocalDate{2026, 11, 31}},
        {{2026, 11, 31}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.today.year) + "-" + std::to_string(c.today.month + 1) + "-" +
                     std::to_string(c.today.day));
        const auto date = tools::gateDateAfter(c.today);
        // Once both sides agree on having a date, testing one of them is enough to read both.
        ASSERT_EQ(date.has_value(), c.date.has_value());
        if (date) {
            EXPECT_EQ(date->year, c.date->year);
            EXPECT_EQ(date->month, c.date->month);
            EXPECT_EQ(date->day, c.date->day);
            // The picked date has to do its job too: seen from today, the gate must be on.
            EXPECT_TRUE(dateGateOn(c.today, date->year, date->month, date->day));
        }
    }

    test::TempDir output;
    std::string error;
    ASSERT_TRUE(tools::buildSampleRepository(
        {TERVALIS_SAMPLE_SOURCE, output.path(), platform::LocalDate{2031, 4, 10}}, error))
        << error;
    const std::string index = test::readFile(output / "\\index.txt");
    // The month is written as it is held, counted from 0, so 4 stands for May.
    EXPECT_NE(index.find("\ndate 2031 4 10\n"), std::string::npos) << index;
    // The given date must replace the one from 2020, not stand beside it.
    EXPECT_EQ(index.find("date 2020"), std::string::npos) << index;
}

// A build that carries the key takes the signed sample release at its
// sequence; the signed manifest is the one the body carries, with each file's
// SHA-256 added.
TEST(SampleRepository, ItsSignedReleaseIsTakenByABuildWithTheKey) {
    test::TempDir output;
    std::string error;
    ASSERT_TRUE(
        tools::buildSampleRepository({TERVALIS_SAMPLE_SOURCE, output.path(), std::nullopt}, error))
        << error;
    const tools::Signer signer;
    // Signing works on the finished folder and comes before the server starts, so the record is
    // served with the signature from the first request.
    ASSERT_TRUE(tools::signSampleRepository(output.path(), signer, 5, error)) << error;
    tools::ServerOptions options;
    options.folder = output.path();
    tools::PackageServer server(options);
    ASSERT_TRUE(server.start());
    RemoteSource source{server.baseUrl(), "tervalis", "gw2-addons", "", server.archiveUrl(), {}};
    // The fetching side gets the public half of the very key that signed; the checks below expect
    // its id and sequence 5 back in the release.
    addPublisherKeys(source.publisherKeys, signer.publicKeyText());

    test::GameFixture game;
    ASSERT_EQ(fetchReleaseRecord(game.state, source).status, FetchStatus::Fine) << game.log();
    const auto release = game.state.release();
    EXPECT_EQ(release->signedBy, signer.keyId());
    EXPECT_EQ(release->sequence, 5u);

    HttpClient client;
    // Asks for the same record again, this time raw, because the parsed release does not show the
    // body.
    const auto record =
        nlohmann::json::parse(client.get(releaseRequestUrl(source), "", kReleaseRecordLimits).body);
    nlohmann::json manifest = nlohmann::json::parse(test::readFile(output / "\\manifest.json"));
    std::map<std::string, std::string> sha256s;
    // Taken by reference, so that erase changes the manifest itself. Each SHA-256 is kept by file
    // name first, then removed, as the body does not carry it.
    for (auto& file : manifest["files"]) {
        sha256s[file["name"]] = file["sha256"];
        file.erase("sha256");
    }
    // The body is JSON text inside a JSON string, hence the second parse. Comparing parsed values
    // leaves spacing and the order of keys out of it.
    EXPECT_EQ(manifest, nlohmann::json::parse(record["body"].get<std::string>()));
    for (const PluginEntry& entry : game.state.plugins) {
        const ReleaseRow& row = releaseRow(game.state, *release, entry);
        EXPECT_EQ(row.expectedSha256, sha256s[row.remoteFileName]) << entry.displayName;
        // The lookup above gives an empty string for an unknown name, which would equal an empty
        // digest; the length of 64 hex digits rules that out.
        EXPECT_EQ(row.expectedSha256.size(), 64u) << entry.displayName;
    }
}

// A source folder with one marked file and one unmarked: the build must fail, name the unmarked
// file and leave no package behind.
TEST(SampleRepository, RefusesAFileThatDoesNotSayItIsASample) {
    test::TempDir source;
    test::TempDir output;
    test::writeFile(source / "\\index.txt", "0 arcdps.zip\n");
    test::writeFile(source / "\\arcdps\\readme.txt",
                    std::string(tools::kSampleMarker) + "arcdps\n");
    // Starts with other bytes than the marker, and is the only fault in this folder, so the error
    // has to be about it.
    test::writeFile(source / "\\arcdps\\d3d9.dll", "MZ\x90");
    std::string error;
    EXPECT_FALSE(tools::buildSampleRepository({source.path(), output.path(), std::nullopt}, error));
    EXPECT_NE(error.find("d3d9.dll"), std::string::npos) << error;
    EXPECT_FALSE(platform::pathExists(output / "\\arcdps.zip"));
}

}  // namespace
}  // namespace tervalis
