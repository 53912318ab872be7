#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "minisign_signer.h"
#include "platform/platform.h"
#include "remote/http_client.h"
#include "remote/local_record.h"
#include "remote/publisher_keys.h"
#include "remote/release_client.h"
#include "remote/release_sequence.h"
#include "state/cache_files.h"
#include "state/md5.h"
#include "support/files.h"
#include "support/log.h"
#include "support/package_repo.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

namespace tervalis {
namespace {

using test::joined;
using test::lines;

const char* const kPackages[] = {"arcdps.zip", "peizi.zip", "ReShade64.zip"};

// The key line of a public key file, as a build setting holds it.
std::string keyLine(const tools::Signer& signer) {
    const std::string text = signer.publicKeyText();
    return text.substr(text.find('\n') + 1);
}

std::string keyIdOf(const tools::Signer& signer) {
    return keyIdText(parsePublicKey(signer.publicKeyText())->id);
}

// What a publisher signs: the repository's packages with both digests, and a
// date of its own so that it can be told from the body's manifest.
nlohmann::json manifestOf(const test::PackageRepo& repo) {
    nlohmann::json files = nlohmann::json::array();
    const int ids[] = {0, 99, 10};
    for (std::size_t i = 0; i < std::size(kPackages); ++i) {
        const std::string bytes = test::readFile(repo.folder() + "/" + kPackages[i]);
        Md5 md5;
        md5.update(bytes.data(), bytes.size());
        files.push_back({{"id", ids[i]},
                         {"name", kPackages[i]},
                         {"md5", md5Text(md5.finish())},
                         {"size", static_cast<int>(bytes.size())},
                         {"sha256", std::string(64, 'a')}});
    }
    return {{"yer", 2000},           {"mos", 0},    {"days", 1},
            {"fileday", "签名发布"}, {"dxmd5", ""}, {"files", files}};
}

struct Publishers {
    tools::Signer first;
    tools::Signer second;
    tools::Signer stranger;

    PublisherKeys keys() const {
        PublisherKeys keys;
        addPublisherKeys(keys, keyLine(first) + ";" + keyLine(second));
        return keys;
    }
};

// A repository serving the standard packages and, unless `attached` is
// false, the two attachments.
struct SignedRepo {
    test::PackageRepo repo;
    test::TempDir game;

    void start(const std::optional<std::pair<std::string, std::string>>& attachments) {
        if (attachments) {
            test::writeFile(repo.folder() + "/manifest.json", attachments->first);
            test::writeFile(repo.folder() + "/manifest.json.minisig", attachments->second);
        }
        repo.start();
        test::writeFile(game / "\\Installcache\\install.ini", "");
    }
};

// Every way a signed release can be wrong refuses it whole, with a line that
// says what failed; nothing of it is published. A release signed by either key
// passes, its manifest the signed one whatever the body says.
TEST(SignedRelease, OnlyAReleaseSignedByAKeyTheBuildCarriesIsApplied) {
    const Publishers publishers;
    test::PackageRepo packages;
    packages.addStandardPackages();
    const std::string manifest = manifestOf(packages).dump();
    const std::string good = publishers.first.sign(manifest, "seq:5 file:manifest.json");
    const auto edited = [&](const std::function<void(std::vector<std::string>&)>& change) {
        std::vector<std::string> split = lines(good);
        change(split);
        return joined(split);
    };
    nlohmann::json withoutSha256 = manifestOf(packages);
    withoutSha256["files"][1].erase("sha256");
    nlohmann::json shortSha256 = manifestOf(packages);
    shortSha256["files"][0]["sha256"] = std::string(63, 'a');
    std::string changedByte = manifest;
    changedByte[changedByte.find("签名发布") - 1] = ' ';

    struct Case {
        std::string name;
        std::optional<std::pair<std::string, std::string>> attachments;
        // Nothing for a release that passes; its log line names what failed.
        std::optional<ReleaseRefusal> refusal;
        std::string line;
        std::string keptSequence = "";
    };
    const std::string refused = "签名清单校验失败:";
    using R = ReleaseRefusal;
    const std::vector<Case> cases = {
        {"signed by the first key", std::pair{manifest, good}, std::nullopt, ""},
        {"signed by the second key", std::pair{manifest, publishers.second.sign(manifest, "seq:5")},
         std::nullopt, ""},
        {"the same sequence again", std::pair{manifest, good}, std::nullopt, "", "5"},
        {"signature of another file", std::pair{manifest, publishers.first.sign("{}", "seq:5")},
         R::BadSignature, refused + "签名和文件不符"},
        {"one byte of the manifest changed", std::pair{changedByte, good}, R::BadSignature,
         refused + "签名和文件不符"},
        {"trusted comment edited",
         std::pair{manifest, edited([](auto& split) { split[2] = "trusted comment: seq:9"; })},
         R::BadSignature, refused + "签名中的可信注释被改动过"},
        {"global signature cut", std::pair{manifest, edited([](auto& split) { split.pop_back(); })},
         R::BadSignature, refused + "签名文件格式不对"},
        {"legacy unhashed form",
         std::pair{manifest, publishers.first.sign(manifest, "seq:5", true)}, R::BadSignature,
         refused + "签名是旧的不安全格式"},
        {"unknown key", std::pair{manifest, publishers.stranger.sign(manifest, "seq:5")},
         R::UnknownKey, refused + "签名不是用已知的发布者公钥做的"},
        {"base64 padding dropped", std::pair{manifest, edited([](auto& split) {
                                                 split[1] = split[1].substr(0, split[1].size() - 1);
                                             })},
         R::BadSignature, refused + "签名文件格式不对"},
        {"signature shortened",
         std::pair{manifest, edited([](auto& split) { split[1] = split[1].substr(4); })},
         R::BadSignature, refused + "签名文件格式不对"},
        {"a signature file of 1 MiB", std::pair{manifest, good + std::string(1 << 20, 'A')},
         R::BadSignature, refused + "签名文件过大"},
        {"a replayed older release", std::pair{manifest, good}, R::OlderSequence,
         refused + "发布序号5低于已接受的7,不回退到旧的发布", "7"},
        {"no sequence", std::pair{manifest, publishers.first.sign(manifest, "file:manifest.json")},
         R::NoSequence, refused + "可信注释中没有seq:发布序号"},
        {"a file without sha256",
         std::pair{withoutSha256.dump(), publishers.first.sign(withoutSha256.dump(), "seq:5")},
         R::MissingSha256, refused + "文件peizi.zip缺少sha256"},
        {"a malformed sha256",
         std::pair{shortSha256.dump(), publishers.first.sign(shortSha256.dump(), "seq:5")},
         R::MissingSha256, refused + "文件arcdps.zip缺少sha256"},
        {"a manifest that cannot be read", std::pair{"[]", publishers.first.sign("[]", "seq:5")},
         R::UnreadableManifest, refused + "清单无法解析"},
        {"a key set but no attachments", std::nullopt, R::NotSigned,
         refused + "发布中没有manifest.json和manifest.json.minisig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedRepo signedRepo;
        signedRepo.repo.addStandardPackages();
        signedRepo.start(c.attachments);
        AppState state;
        state.gameDir = signedRepo.game.path();
        const std::string signer = c.name == "signed by the second key" ? keyIdOf(publishers.second)
                                                                        : keyIdOf(publishers.first);
        if (!c.keptSequence.empty()) {
            test::writeFile(signedRepo.game / "\\Installcache\\release-sequence.txt",
                            signer + " " + c.keptSequence + "\r\n");
        }
        RemoteSource source = signedRepo.repo.source();
        source.publisherKeys = publishers.keys();
        const FetchOutcome outcome = fetchReleaseRecord(state, source);
        EXPECT_EQ(outcome.refusal, c.refusal);
        const Release& release = *state.release();
        if (c.refusal) {
            EXPECT_EQ(outcome.status, FetchStatus::SignatureRefused);
            EXPECT_EQ(test::logAfterConstruction(state), "获取api数据成功\r\n" + c.line + "\r\n");
            EXPECT_EQ(release.rows[kArcdps].remoteFileName, "");
            EXPECT_EQ(release.signedBy, "");
            continue;
        }
        EXPECT_EQ(outcome.status, FetchStatus::Fine);
        EXPECT_EQ(test::logAfterConstruction(state),
                  "获取api数据成功\r\n开始解析获取的插件信息数据\r\n解析插件信息数据方法完成!\r\n"
                  "签名清单校验通过:发布者公钥" +
                      signer + ",发布序号5\r\n解析获取的api数据完成\r\n");
        EXPECT_EQ(release.signedBy, signer);
        EXPECT_EQ(release.latestFileDate, "签名发布");
        EXPECT_EQ(release.rows[kArcdps].expectedSha256, std::string(64, 'a'));
        EXPECT_NE(release.rows[kArcdps].downloadUrl, "");
        // The body names rows the signed manifest does not: they stay empty.
        EXPECT_EQ(release.rows[kWrapper].remoteFileName, "");
        EXPECT_EQ(release.sequence, 5u);
        // A fetch only looks; the install that takes the release keeps its sequence.
        EXPECT_EQ(acceptedSequences(state)->count(signer), c.keptSequence.empty() ? 0u : 1u);
    }
}

// With no key the log is the one of an unsigned build, attachments or not, and
// nothing is kept in the cache folder.
TEST(SignedRelease, WithoutAKeyAttachmentsChangeNothing) {
    const Publishers publishers;
    std::vector<std::string> logs;
    for (const bool attached : {false, true}) {
        SignedRepo signedRepo;
        signedRepo.repo.addStandardPackages();
        const std::string manifest = manifestOf(signedRepo.repo).dump();
        signedRepo.start(
            attached ? std::optional(std::pair{manifest, publishers.first.sign(manifest, "seq:5")})
                     : std::nullopt);
        AppState state;
        state.gameDir = signedRepo.game.path();
        EXPECT_EQ(fetchReleaseRecord(state, signedRepo.repo.source()).status, FetchStatus::Fine);
        EXPECT_EQ(state.release()->signedBy, "");
        EXPECT_EQ(state.release()->latestFileDate, "2026-12-01 测试版");
        EXPECT_TRUE(acceptedSequences(state)->empty());
        logs.push_back(test::logAfterConstruction(state));
    }
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(logs[0],
              "获取api数据成功\r\n开始解析获取的插件信息数据\r\n解析插件信息数据方法完成!\r\n"
              "解析获取的api数据完成\r\n");
}

// The saved data.txt is held to the same signature: by the copies saved beside
// it, else by the attachments its assets name.
TEST(SignedRelease, TheSavedRecordIsCheckedLikeAFetchedOne) {
    const Publishers publishers;
    SignedRepo signedRepo;
    signedRepo.repo.addStandardPackages();
    const std::string manifest = manifestOf(signedRepo.repo).dump();
    const std::string signature = publishers.first.sign(manifest, "seq:3");
    signedRepo.start(std::pair{manifest, signature});
    RemoteSource source = signedRepo.repo.source();
    source.publisherKeys = publishers.keys();
    HttpClient client;
    test::writeFile(
        signedRepo.game / "\\Installcache\\data.txt",
        client.get(releaseRequestUrl(source), "Accept: */*", kReleaseRecordLimits).body);

    struct Case {
        std::string name;
        std::optional<std::pair<std::string, std::string>> saved;
        FetchStatus status;
    };
    const std::vector<Case> cases = {
        {"attachments fetched from the record's assets", std::nullopt, FetchStatus::Fine},
        {"saved beside it", std::pair{manifest, signature}, FetchStatus::Fine},
        {"saved beside it, the manifest changed", std::pair{manifest + " ", signature},
         FetchStatus::SignatureRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.saved) {
            test::writeFile(signedRepo.game / "\\Installcache\\manifest.json", c.saved->first);
            test::writeFile(signedRepo.game / "\\Installcache\\manifest.json.minisig",
                            c.saved->second);
        }
        AppState state;
        state.gameDir = signedRepo.game.path();
        const FetchOutcome outcome = loadLocalReleaseRecord(state, source);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(state.fetchStatus, c.status);
        EXPECT_EQ(outcome.refusal == ReleaseRefusal::BadSignature,
                  c.status == FetchStatus::SignatureRefused);
        EXPECT_EQ(state.release()->signedBy,
                  c.status == FetchStatus::Fine ? keyIdOf(publishers.first) : "");
    }
}

// A kept sequence that cannot be read stops a signed release rather than let
// an older one pass, and is never written over.
TEST(SignedRelease, AKeptSequenceThatCannotBeReadRefusesTheRelease) {
    const Publishers publishers;
    SignedRepo signedRepo;
    signedRepo.repo.addStandardPackages();
    const std::string manifest = manifestOf(signedRepo.repo).dump();
    signedRepo.start(std::pair{manifest, publishers.first.sign(manifest, "seq:8")});
    const std::string kept = keyIdOf(publishers.first) + " 9\r\n" + std::string(8192, ' ');
    test::writeFile(signedRepo.game / "\\Installcache\\release-sequence.txt", kept);
    RemoteSource source = signedRepo.repo.source();
    source.publisherKeys = publishers.keys();
    AppState state;
    state.gameDir = signedRepo.game.path();
    const FetchOutcome outcome = fetchReleaseRecord(state, source);
    EXPECT_EQ(outcome.status, FetchStatus::SignatureRefused);
    EXPECT_EQ(outcome.refusal, ReleaseRefusal::SequenceUnreadable);
    EXPECT_NE(state.logText().find("签名清单校验失败:已接受的发布序号无法读取"), std::string::npos)
        << state.logText();
    EXPECT_FALSE(recordSequence(state, keyIdOf(publishers.first), 1));
    EXPECT_EQ(test::readFile(signedRepo.game / "\\Installcache\\release-sequence.txt"), kept);
}

// A key text that reads as no key still asks for a signature: a garbled
// build refuses every release rather than checking none. Keys from the
// environment add to the built-in ones.
TEST(SignedRelease, AGarbledKeyRefusesEveryRelease) {
    PublisherKeys keys;
    addPublisherKeys(keys, " ; ");
    EXPECT_FALSE(keys.required);
    addPublisherKeys(keys, "RWQnot-a-key");
    EXPECT_TRUE(keys.required);
    EXPECT_TRUE(keys.keys.empty());

    const Publishers publishers;
    SignedRepo signedRepo;
    signedRepo.repo.addStandardPackages();
    const std::string manifest = manifestOf(signedRepo.repo).dump();
    signedRepo.start(std::pair{manifest, publishers.first.sign(manifest, "seq:1")});
    RemoteSource source = signedRepo.repo.source();
    source.publisherKeys = keys;
    AppState state;
    const FetchOutcome outcome = fetchReleaseRecord(state, source);
    EXPECT_EQ(outcome.status, FetchStatus::SignatureRefused);
    EXPECT_EQ(outcome.refusal, ReleaseRefusal::UnknownKey);
}

// An attachment that could not be downloaded is no refusal: the release never
// arrived whole, and the fetch failed as a request does. Its line stays.
TEST(SignedRelease, AnAttachmentThatCannotBeDownloadedIsAFailedRequest) {
    const Publishers publishers;
    test::PackageRepo repo;
    repo.addStandardPackages();
    const std::string manifest = manifestOf(repo).dump();
    test::writeFile(repo.folder() + "/manifest.json", manifest);
    test::writeFile(repo.folder() + "/manifest.json.minisig",
                    publishers.first.sign(manifest, "seq:5"));
    tools::ServerOptions options;
    options.fault = tools::Fault::DownloadStatus;
    options.faultFile = "manifest.json.minisig";
    repo.start(options);
    RemoteSource source = repo.source();
    source.publisherKeys = publishers.keys();
    AppState state;
    const FetchOutcome outcome = fetchReleaseRecord(state, source);
    EXPECT_EQ(outcome.status, FetchStatus::BadReply);
    EXPECT_EQ(outcome.refusal, std::nullopt);
    EXPECT_EQ(state.fetchStatus, FetchStatus::BadReply);
    EXPECT_EQ(
        test::logAfterConstruction(state),
        "获取api数据成功\r\n获取签名清单失败:下载manifest.json.minisig失败!连接返回代码:404\r\n");
    EXPECT_EQ(state.release()->rows[kArcdps].remoteFileName, "");
}

}  // namespace
}  // namespace tervalis
