#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "platform/platform.h"
#include "remote/download_manager.h"
#include "remote/http_client.h"
#include "remote/local_record.h"
#include "remote/release_client.h"
#include "remote/release_sequence.h"
#include "state/cache_files.h"
#include "state/file_basics.h"
#include "state/game_record.h"
#include "state/journal_rollback.h"
#include "state/run_journal.h"
#include "state/settings.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/package_repo.h"
#include "support/system.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

// A reader answers within milliseconds; the limit only ends one that waits
// on what stands at its path.
constexpr std::chrono::seconds kAnswerLimit{10};

// The reader's answer, or nothing when it gave none within the limit: its
// thread, waiting for ever, is left behind to end with the process.
std::optional<bool> answerWithin(std::function<bool()> read) {
    const auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> future = answer->get_future();
    std::thread([answer, read = std::move(read)] { answer->set_value(read()); }).detach();
    if (future.wait_for(kAnswerLimit) != std::future_status::ready) {
        return std::nullopt;
    }
    return future.get();
}

std::unique_ptr<AppState> stateIn(const std::string& gameDir) {
    auto state = std::make_unique<AppState>();
    state->gameDir = gameDir;
    for (PluginEntry& row : state->plugins) {
        row.selected = false;
    }
    return state;
}

// A file the tool reads from its cache folder, what it holds when the tool
// wrote it (or the player saved it), and whether its reader took what stood
// there for that.
struct Reader {
    std::string name;
    std::string content;
    std::function<bool(const std::string& gameDir)> takes;
};

// What a player, or anyone, may have put where the file goes. False when the
// system cannot make it here.
struct Planting {
    std::string what;
    std::function<bool(const std::string& path, const std::string& outside,
                       const std::string& content)>
        plant;
};

// Every file the tool keeps where a player may put anything is read only when
// it is a plain file of the game folder: a pipe, a device, a folder, a link
// to nowhere or out of the folder is refused at once, and nothing is read
// through a link out of it.
TEST(PlantedFiles, EveryReaderRefusesAnythingButAPlainFileAtOnce) {
    test::PackageRepo repo;
    repo.addZip(0, "arcdps.zip", {{"d3d9.dll", "arcdps"}});
    repo.start();
    const RemoteSource source = repo.source();
    HttpClient client;
    const std::string record =
        client.get(releaseRequestUrl(source), "Accept: */*", kReleaseRecordLimits).body;
    const std::string package = test::readFile(repo.folder() + "/arcdps.zip");
    ASSERT_FALSE(package.empty());

    const std::vector<Reader> readers = {
        {kJournalFileName, "B\tinstall\nE\n",
         [](const std::string& gameDir) {
             return journalKindIn(gameDir) == JournalKind::Closed &&
                    readJournal(*stateIn(gameDir), {}).journal.has_value();
         }},
        {kGameRecordFileName, "size=4\r\nmodified=1600000000\r\nversion=1.0\r\n",
         [](const std::string& gameDir) { return readGameRecord(gameDir).has_value(); }},
        {kSequenceFileName, "0123456789ABCDEF 7\r\n",
         // Refused, the file keeps every signed release out: read as
         // nothing kept, it would let an older one in.
         [](const std::string& gameDir) {
             return acceptedSequences(*stateIn(gameDir)).has_value();
         }},
        {kLocalRecordFileName, record,
         [source](const std::string& gameDir) {
             return loadLocalReleaseRecord(*stateIn(gameDir), source).status == FetchStatus::Fine;
         }},
        {kSavedManifestFileName, "{\"files\":[]}",
         [](const std::string& gameDir) {
             test::writeFile(
                 gameDir + platform::nativePath("\\Installcache\\") + kSavedSignatureFileName,
                 "signature");
             return savedAttachments(*stateIn(gameDir)).has_value();
         }},
        {kSavedSignatureFileName, "signature",
         [](const std::string& gameDir) {
             test::writeFile(
                 gameDir + platform::nativePath("\\Installcache\\") + kSavedManifestFileName,
                 "{\"files\":[]}");
             return savedAttachments(*stateIn(gameDir)).has_value();
         }},
        {kSettingsFileName, "[general]\r\nDX11 = 1\r\n",
         [](const std::string& gameDir) { return peekSettings(*stateIn(gameDir)).ok; }},
        {kInstallLockFileName, "",
         [](const std::string& gameDir) {
             bool busy = false;
             const auto lock =
                 platform::lockFile(cacheFilePath(*stateIn(gameDir), kInstallLockFileName), busy);
             if (lock) {
                 platform::unlockFile(*lock);
             }
             return lock.has_value();
         }},
        // A package kept from an earlier run, the digests right: a download
        // run keeps it rather than fetch it again.
        {"arcdps.zip", package,
         [source](const std::string& gameDir) {
             const auto owned = stateIn(gameDir);
             AppState& state = *owned;
             fetchReleaseRecord(state, source);
             state.plugins[kArcdps].selected = true;
             downloadAll(state, *state.release());
             const std::string log = state.logText();
             return log.find("不一致") == std::string::npos &&
                    log.find("未发现") == std::string::npos;
         }},
    };
    const std::vector<Planting> plantings = {
        {"a plain file",
         [](const std::string& path, const std::string&, const std::string& content) {
             test::writeFile(path, content);
             return true;
         }},
        {"a FIFO", [](const std::string& path, const std::string&,
                      const std::string&) { return test::makePipe(path); }},
        {"a link to /dev/zero", [](const std::string& path, const std::string&,
                                   const std::string&) { return test::makeDeviceLink(path); }},
        {"a folder",
         [](const std::string& path, const std::string&, const std::string&) {
             createDirectories(path);
             return true;
         }},
        {"a link to nowhere",
         [](const std::string& path, const std::string& outside, const std::string&) {
             return test::makeFileLink(outside + platform::nativePath("\\gone"), path);
         }},
        {"a link to the same file outside the game folder",
         [](const std::string& path, const std::string& outside, const std::string& content) {
             const std::string target = outside + platform::nativePath("\\theirs");
             test::writeFile(target, content);
             return test::makeFileLink(target, path);
         }},
    };
    for (const Reader& reader : readers) {
        for (const Planting& planting : plantings) {
            SCOPED_TRACE(reader.name + " is " + planting.what);
            test::GameFixture game;
            test::TempDir outside;
            const std::string path = cacheFilePath(game.state, reader.name);
            if (!planting.plant(path, outside.path(), reader.content)) {
                continue;
            }
            const auto before = test::folderContents(outside.path());
            const std::string gameDir = game.dir.path();
            const auto takes = reader.takes;
            const std::optional<bool> taken =
                answerWithin([takes, gameDir] { return takes(gameDir); });
            if (!taken) {
                ADD_FAILURE() << "no answer within " << kAnswerLimit.count() << " s";
                continue;
            }
            EXPECT_EQ(*taken, planting.what == "a plain file");
            EXPECT_EQ(test::folderContents(outside.path()), before);
        }
    }
}

// The file itself must lie in the folder, whatever the folders on its way lead
// to: a cache folder that leads out of the game folder holds none of its
// files, one that leads elsewhere inside it holds them all.
TEST(PlantedFiles, OnlyAFileThatLiesInTheFolderOpens) {
    test::TempDir game;
    test::TempDir outside;
    test::writeFile(outside / "\\journal.txt", "B\tinstall\nE\n");
    test::writeFile(game / "\\store\\journal.txt", "B\tinstall\nE\n");
    struct Case {
        std::string what;
        std::string target;
        // Why it is not opened; nothing when it is.
        std::optional<platform::PlainFileFault> refused;
    };
    const std::vector<Case> cases = {
        {"a cache folder that leads out", outside.path(), platform::PlainFileFault::Outside},
        {"a cache folder that leads inside", game / "\\store", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cache = game / "\\Installcache";
        platform::removeLink(cache);
        if (!test::makeFolderLink(c.target, cache)) {
            GTEST_SKIP() << "this system cannot make a link to a folder";
        }
        const platform::PlainFile opened =
            platform::openPlainFile(cache + platform::nativePath("\\journal.txt"), game.path());
        EXPECT_EQ(opened.stream == nullptr, c.refused.has_value());
        if (opened.stream != nullptr) {
            std::fclose(opened.stream);
        } else if (c.refused) {
            EXPECT_EQ(opened.fault, *c.refused);
        }
        EXPECT_EQ(journalKindIn(game.path()), c.refused ? JournalKind::Open : JournalKind::Closed);
    }
    platform::PlainFileFault fault{};
    EXPECT_FALSE(platform::readPlainFile(game / "\\missing.txt", game.path(), 100, fault));
    EXPECT_EQ(fault, platform::PlainFileFault::Missing);
    EXPECT_FALSE(platform::readPlainFile(game / "\\store\\journal.txt", game.path(), 4, fault));
    EXPECT_EQ(fault, platform::PlainFileFault::TooLarge);
}

}  // namespace
}  // namespace tervalis
