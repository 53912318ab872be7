#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "minisign_signer.h"
#include "remote/minisign.h"
#include "remote/publisher_keys.h"
#include "shell/action_area.h"
#include "shell/action_buttons.h"
#include "shell/actions.h"
#include "shell/doctor_tab.h"
#include "shell/doctor_text.h"
#include "shell/fetch_refusal_watch.h"
#include "shell/install_release.h"
#include "shell/refusal_box.h"
#include "shell/refusal_words.h"
#include "shell/running_jobs.h"
#include "shell/selection_view.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/package_repo.h"
#include "support/wait.h"

namespace tervalis {
namespace {

using R = ReleaseRefusal;
const std::vector<ReleaseRefusal> kEveryKind = {
    R::NotSigned,         R::BadSignature,       R::UnknownKey,      R::NoSequence,
    R::MalformedSequence, R::SequenceUnreadable, R::SequenceDamaged, R::OlderSequence,
    R::ReusedSequence,    R::MissingSha256,      R::MalformedSha256, R::UnreadableManifest,
    R::ManifestTooLarge};

// Each kind has its own words in both languages, and its box says what
// failed, that nothing was changed, and what to do.
TEST(ReleaseRefusal, EachKindsBoxNamesWhatFailedAndWhatToDo) {
    std::set<std::string> chinese;
    std::set<std::string> english;
    for (const ReleaseRefusal kind : kEveryKind) {
        const RefusalWords zh = chineseRefusalWords(kind);
        const RefusalWords en = englishRefusalWords(kind);
        chinese.insert(zh.what);
        english.insert(en.what);
        const std::string file = zh.file == nullptr ? "" : std::string(":\r\n") + zh.file;
        EXPECT_EQ(refusalBoxText(kind), std::string("获取到的插件发布未通过校验,已拒绝:\r\n") +
                                            zh.what + "\r\n没有下载或改动任何文件\r\n" + zh.advice +
                                            file);
    }
    EXPECT_EQ(chinese.size(), kEveryKind.size());
    EXPECT_EQ(english.size(), kEveryKind.size());
    EXPECT_EQ(refusalBoxText(R::OlderSequence),
              "获取到的插件发布未通过校验,已拒绝:\r\n"
              "这个发布的序号低于本机已接受过的发布,是一个旧的发布\r\n"
              "没有下载或改动任何文件\r\n"
              "请等待发布者发布通过校验的新版本,然后重新获取");
    // Deleting the kept sequences is the player's own way out: the box says
    // what it costs, and names the file on a line of its own.
    for (const ReleaseRefusal kind : {R::SequenceUnreadable, R::SequenceDamaged}) {
        const std::string box = refusalBoxText(kind);
        EXPECT_NE(box.find("删除这个文件后可以重新获取,但删除后下一个签名的发布即使较旧也会被接受"),
                  std::string::npos);
        EXPECT_EQ(box.substr(box.rfind("\r\n")), "\r\nInstallcache\\release-sequence.txt");
        EXPECT_NE(adviceLine(englishRefusalWords(kind)).find("even an older one"),
                  std::string::npos);
    }
}

std::string keyLine(const tools::Signer& signer) {
    const std::string text = signer.publicKeyText();
    return text.substr(text.find('\n') + 1);
}

std::string keyIdOf(const tools::Signer& signer) {
    return keyIdText(parsePublicKey(signer.publicKeyText())->id);
}

// A game with arcdps ticked, a stale arcdps.zip in its cache and the player's
// arcdps settings, fetching under the publisher's key from a repository that
// `prepare` signs (or not).
struct RefusedFetch {
    RefusedFetch(const tools::Signer& publisher,
                 const std::function<void(test::PackageRepo&)>& prepare,
                 tools::ServerOptions options = {}) {
        repo.addStandardPackages();
        prepare(repo);
        server = &repo.start(options);
        source = repo.source();
        addPublisherKeys(source.publisherKeys, keyLine(publisher));
        game.state.showOrderPuzzle = false;
        game.select({kArcdps, kWrapper, 15});
        game.write("\\Installcache\\arcdps.zip", "an older download");
        game.write("\\addons\\arcdps\\arcdps.ini", "player's settings");
    }
    // The fetch writes into the game's state: it ends before the state goes.
    ~RefusedFetch() {
        if (jobs.fetch) {
            server->letGoReleaseRecord();
            jobs.fetch->wait();
        }
    }

    void startFetch() { jobs.fetch = startReleaseFetch(game.state, source); }

    // Draws frames, as the window does, until the fetch has ended, and a few more.
    void followTheFetch() {
        test::waitFor([&] { return jobs.fetch->finished(); }, "the fetch", test::kWaitLimit,
                      [&] { watch.follow(jobs); });
        for (int frame = 0; frame < 3; ++frame) {
            watch.follow(jobs);
        }
    }

    InstallFlowResult pressInstall() {
        pressActionButton(ActionButton::Install, game.state, store, jobs);
        return endOfTheInstall();
    }

    InstallFlowResult endOfTheInstall() {
        if (!jobs.install) {
            ADD_FAILURE() << "the install did not start";
            return {};
        }
        test::waitFor([&] { return jobs.install->finished(); }, "the install", test::kWaitLimit,
                      [&] { watch.follow(jobs); });
        watch.follow(jobs);
        return jobs.install->wait();
    }

    void expectNothingDownloadedOrDeleted(int downloadsBefore) {
        EXPECT_EQ(server->downloadRequests(), downloadsBefore);
        EXPECT_EQ(game.read("\\Installcache\\arcdps.zip"), "an older download");
        EXPECT_EQ(game.read("\\addons\\arcdps\\arcdps.ini"), "player's settings");
        EXPECT_FALSE(game.exists("\\bin64\\d3d9.dll"));
        // No line of a deletion ("删除<path>成功"); a refusal may say what deleting would do.
        EXPECT_EQ(game.log().find("\r\n删除"), std::string::npos) << game.log();
        EXPECT_FALSE(game.state.busy);
    }

    std::vector<test::Dialog> boxes() const { return game.dialogs.dialogs(); }

    test::GameFixture game;
    SettingsStore store;
    test::PackageRepo repo;
    tools::PackageServer* server = nullptr;
    RemoteSource source;
    RunningJobs jobs;
    FetchRefusalWatch watch;
};

std::vector<std::string> labels(const std::vector<RecoveryButtonSlot>& slots) {
    std::vector<std::string> shown;
    for (const RecoveryButtonSlot& slot : slots) {
        shown.push_back(slot.label);
    }
    return shown;
}

const std::string kFetchAgain = "解决方法1:尝试重新从服务器获取插件数据信息";

// A release that came whole and failed its check: one box naming what
// failed; the date line says so while the release's own text stays; only
// the fetch-again button follows; the check tab names it without sending the
// player to the command line; an install pressed then gives the same box
// again and downloads or deletes nothing.
TEST(ReleaseRefusal, ARefusedReleaseIsToldOnceWhereThePlayerLooks) {
    const tools::Signer publisher;
    const tools::Signer stranger;
    struct Case {
        std::string name;
        std::function<void(test::PackageRepo&)> prepare;
        ReleaseRefusal refusal;
        bool keptHigher = false;
    };
    const std::vector<Case> cases = {
        {"not signed", [](test::PackageRepo&) {}, R::NotSigned},
        {"signed by an unknown key", [&](test::PackageRepo& repo) { repo.sign(stranger, 5); },
         R::UnknownKey},
        {"older than one already taken", [&](test::PackageRepo& repo) { repo.sign(publisher, 2); },
         R::OlderSequence, true},
        {"a package's SHA-256 missing",
         [&](test::PackageRepo& repo) {
             const std::string manifest =
                 R"({"yer":2000,"mos":0,"days":1,"fileday":"x","dxmd5":"","files":[)"
                 R"({"id":0,"name":"arcdps.zip","md5":"00000000000000000000000000000000",)"
                 R"("size":1}]})";
             test::writeFile(repo.folder() + "/manifest.json", manifest);
             test::writeFile(repo.folder() + "/manifest.json.minisig",
                             publisher.sign(manifest, "seq:5"));
         },
         R::MissingSha256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefusedFetch f(publisher, c.prepare);
        if (c.keptHigher) {
            f.game.write("\\Installcache\\release-sequence.txt", keyIdOf(publisher) + " 5\r\n");
        }
        f.startFetch();
        f.followTheFetch();
        const std::vector<test::Dialog> told = f.boxes();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].caption, kRefusalCaption);
        EXPECT_EQ(told[0].text, refusalBoxText(c.refusal));
        EXPECT_EQ(f.watch.refusal(), c.refusal);

        const Release& release = *f.game.state.release();
        EXPECT_EQ(latestFileDateText(release, f.watch.refusal()), "发布未通过校验");
        EXPECT_EQ(release.latestFileDate, "未获取到/获取中");
        EXPECT_TRUE(showsRecoveryButtons(f.game.state));
        EXPECT_EQ(labels(recoveryButtons(f.watch.refusal().has_value())),
                  std::vector<std::string>{kFetchAgain});

        const DoctorReport report = doctorReportFor(f.game.state, f.watch.refusal());
        ASSERT_FALSE(report.problems.empty());
        EXPECT_EQ(report.problems[0].kind, DoctorProblem::Kind::ReleaseRefused);
        const std::string tab = doctorText(report, DoctorLanguage::Chinese);
        EXPECT_NE(tab.find(std::string("获取的发布未通过校验, 已拒绝: ") +
                           chineseRefusalWords(c.refusal).what),
                  std::string::npos)
            << tab;
        EXPECT_EQ(tab.find("没有发现问题"), std::string::npos) << tab;
        EXPECT_EQ(tab.find("tervalis-cli"), std::string::npos) << tab;

        const int downloads = f.server->downloadRequests();
        const InstallFlowResult result = f.pressInstall();
        EXPECT_TRUE(result.withoutRelease);
        EXPECT_FALSE(result.install);
        const std::vector<test::Dialog> after = f.boxes();
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[1].caption, kRefusalCaption);
        EXPECT_EQ(after[1].text, told[0].text);
        f.expectNothingDownloadedOrDeleted(downloads);
    }
}

// A window left open holds the release it fetched; when its install takes it,
// the sequence is checked again, under the lock, against the file as it is
// then: a release another window or the command line took since, from
// either key, or a file damaged since, refuses it with its own box before
// anything is downloaded, and the file stays as it was.
TEST(ReleaseRefusal, AnInstallRefusesAReleaseOlderThanOneTakenSinceItsFetch) {
    const tools::Signer publisher;
    const tools::Signer newKey;
    struct Case {
        std::string name;
        std::function<std::string(const std::string& own, const std::string& other)> kept;
        ReleaseRefusal refusal;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a newer release of the same key",
         [](const std::string& own, const std::string&) { return own + " 11\r\n"; },
         R::OlderSequence, "签名清单校验失败:发布序号10低于已接受的11,不回退到旧的发布"},
        {"a newer release of the new key",
         [](const std::string& own, const std::string& other) {
             return own + " 10\r\n" + other + " 11\r\n";
         },
         R::OlderSequence, "低于发布者公钥"},
        {"the same sequence with another manifest",
         [](const std::string& own, const std::string&) {
             return own + " 10\r\n" + own + " sha256:" + std::string(64, 'b') + "\r\n";
         },
         R::ReusedSequence, "签名清单校验失败:发布序号10已接受过另一个清单"},
        {"the file emptied", [](const std::string&, const std::string&) { return ""; },
         R::SequenceDamaged, "签名清单校验失败:已接受的发布序号文件已损坏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefusedFetch f(publisher, [&](test::PackageRepo& repo) { repo.sign(publisher, 10); });
        addPublisherKeys(f.source.publisherKeys, keyLine(newKey));
        f.startFetch();
        f.followTheFetch();
        ASSERT_EQ(f.jobs.fetch->wait().status, FetchStatus::Fine);
        const std::string kept = c.kept(keyIdOf(publisher), keyIdOf(newKey));
        f.game.write("\\Installcache\\release-sequence.txt", kept);

        const int downloads = f.server->downloadRequests();
        const InstallFlowResult result = f.pressInstall();
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_FALSE(result.install);
        const std::vector<test::Dialog> told = f.boxes();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].caption, kRefusalCaption);
        EXPECT_EQ(told[0].text, refusalBoxText(c.refusal));
        EXPECT_NE(f.game.log().find(c.line), std::string::npos) << f.game.log();
        f.expectNothingDownloadedOrDeleted(downloads);
        EXPECT_EQ(f.game.read("\\Installcache\\release-sequence.txt"), kept);
    }
}

// Pressed while the fetch is under way, the install waits for it; the fetch's
// refusal box is then the only one.
TEST(ReleaseRefusal, AnInstallThatWaitedForTheRefusedFetchAddsNoBox) {
    const tools::Signer publisher;
    RefusedFetch f(publisher, [](test::PackageRepo&) {});
    f.server->holdReleaseRecord();
    f.startFetch();
    test::waitFor([&] { return f.server->releaseRequests() == 1; }, "the fetch to ask");
    pressActionButton(ActionButton::Install, f.game.state, f.store, f.jobs);
    test::waitFor([&] { return f.game.state.waitingForFetch.load(); }, "the wait to begin");
    f.server->letGoReleaseRecord();
    const InstallFlowResult result = f.endOfTheInstall();
    EXPECT_TRUE(result.withoutRelease);
    const std::vector<test::Dialog> told = f.boxes();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, refusalBoxText(R::NotSigned));
    f.expectNothingDownloadedOrDeleted(0);
    EXPECT_NE(f.game.log().find("等待获取api数据完成\r\n"), std::string::npos);
}

// A signature that could not be downloaded is a failed fetch like any other:
// no refusal's box, the date line as it was, all three recovery buttons, and
// an install pressed then says there is nothing to install from.
TEST(ReleaseRefusal, AnAttachmentThatCouldNotBeDownloadedIsNoRefusal) {
    const tools::Signer publisher;
    tools::ServerOptions options;
    options.fault = tools::Fault::DownloadStatus;
    options.faultFile = "manifest.json.minisig";
    RefusedFetch f(
        publisher, [&](test::PackageRepo& repo) { repo.sign(publisher, 5); }, options);
    f.startFetch();
    f.followTheFetch();
    EXPECT_EQ(f.jobs.fetch->wait().status, FetchStatus::BadReply);
    EXPECT_TRUE(f.boxes().empty());
    EXPECT_EQ(f.watch.refusal(), std::nullopt);
    EXPECT_EQ(latestFileDateText(*f.game.state.release(), f.watch.refusal()), "未获取到/获取中");
    EXPECT_TRUE(showsRecoveryButtons(f.game.state));
    EXPECT_EQ(labels(recoveryButtons(false)),
              (std::vector<std::string>{kFetchAgain, "解决方法2.步骤1:获取data.txt文件",
                                        "解决方法2.步骤2:解析本地data.txt文件"}));

    const int downloads = f.server->downloadRequests();
    EXPECT_TRUE(f.pressInstall().withoutRelease);
    const std::vector<test::Dialog> told = f.boxes();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].caption, kNoReleaseCaption);
    EXPECT_NE(told[0].text.find("没有下载或改动任何文件"), std::string::npos);
    EXPECT_NE(told[0].text.find("解决方法1"), std::string::npos);
    f.expectNothingDownloadedOrDeleted(downloads);
}

// Each fetch that ends refused raises its box once, however many frames
// follow; fetching again raises it again.
TEST(ReleaseRefusal, EachRefusedFetchRaisesItsBoxOnce) {
    const tools::Signer publisher;
    RefusedFetch f(publisher, [](test::PackageRepo&) {});
    f.startFetch();
    f.followTheFetch();
    EXPECT_EQ(f.boxes().size(), 1u);
    pressRecoveryButton(RecoveryButton::FetchAgain, f.game.state, f.source, nullptr, f.jobs);
    f.followTheFetch();
    EXPECT_EQ(f.boxes().size(), 2u);
}

}  // namespace
}  // namespace tervalis
