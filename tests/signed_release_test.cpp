/*
 * Signs manifests during the test, serves them from a test package repository and checks what a
 * release fetch makes of them: the outcome, the refusal, the exact log and the release held by
 * AppState. Fetching or loading a record checks the signature and compares its sequence with the
 * kept file, but does not write that file; recordSequence does, and is tested on its own. The
 * Publishers and SignedRepo helpers supply the keys and the served folder. Most expectations
 * compare whole log texts, so a changed message breaks them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "minisign_signer.h"
#include "platform/platform.h"
#include "platform/sha256.h"
#include "remote/http_client.h"
#include "remote/local_record.h"
#include "remote/publisher_keys.h"
#include "remote/release_client.h"
#include "remote/release_sequence.h"
#include "state/cache_files.h"
#include "state/file_basics.h"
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

// The order matters: manifestOf pairs these names with its ids by index, and withSha256 picks a
// file by its position here.
const char* const kPackages[] = {"arcdps.zip", "peizi.zip", "ReShade64.zip"};

// The key line of a public key file, as a build setting holds it.
std::string keyLine(const tools::Signer& signer) {
    const std::string text = signer.publicKeyText();
    // Keeps what follows the first line end. Without one, npos + 1 wraps to 0 and the whole text
    // is returned.
    return text.substr(text.find('\n') + 1);
}

// The id in the text form that log lines, signedBy and the kept sequence file use, so expectations
// can be built from it.
std::string keyIdOf(const tools::Signer& signer) {
    return keyIdText(parsePublicKey(signer.publicKeyText())->id);
}

// What a publisher signs: the repository's packages with both digests, and a
// date of its own so that it can be told from the body's manifest.
nlohmann::json manifestOf(const test::PackageRepo& repo) {
    nlohmann::json files = nlohmann::json::array();
    // Parallel to kPackages, so arcdps.zip gets 0, peizi.zip 99 and ReShade64.zip 10. The loop
    // runs over kPackages, so a package added there needs an id here.
    const int ids[] = {0, 99, 10};
    for (std::size_t i = 0; i < std::size(kPackages); ++i) {
        // Read from the repository's folder so that md5 and size describe the real package, which
        // is why callers add the standard packages first.
        const std::string bytes = test::readFile(repo.folder() + "/" + kPackages[i]);
        Md5 md5;
        md5.update(bytes.data(), bytes.size());
        // The sha256 is not the file's digest but 64 letters of the right form, easy to recognise
        // later in expectedSha256. Fetching a release record does not compare it with the package.
        files.push_back({{"id", ids[i]},
                         {"name", kPackages[i]},
                         {"md5", md5Text(md5.finish())},
                         {"size", static_cast<int>(bytes.size())},
                         {"sha256", std::string(64, 'a')}});
    }
    // The fileday text is what shows up as latestFileDate, so a test can tell from it whether the
    // signed manifest or the body was used.
    return {{"yer", 2000},           {"mos", 0},    {"days", 1},
            {"fileday", "签名发布"}, {"dxmd5", ""}, {"files", files}};
}

// Three signers of which keys() carries two. A signature by stranger is well made, yet comes from
// a key the source does not know.
struct Publishers {
    tools::Signer first;
    tools::Signer second;
    tools::Signer stranger;

    PublisherKeys keys() const {
        PublisherKeys keys;
        // Both keys go in as one text separated by a semicolon, which covers the list form as
        // well.
        addPublisherKeys(keys, keyLine(first) + ";" + keyLine(second));
        return keys;
    }
};

// A repository serving the standard packages and, unless `attached` is
// false, the two attachments.
struct SignedRepo {
    test::PackageRepo repo;
    // A game folder of its own, so the cache files below Installcache belong to one SignedRepo.
    test::TempDir game;

    // The pair holds the manifest first and its signature second. Both are written into the served
    // folder before the repository starts.
    void start(const std::optional<std::pair<std::string, std::string>>& attachments) {
        if (attachments) {
            test::writeFile(repo.folder() + "/manifest.json", attachments->first);
            test::writeFile(repo.folder() + "/manifest.json.minisig", attachments->second);
        }
        repo.start();
        // Leaves an Installcache folder in place, where the tests then put release-sequence.txt,
        // data.txt or saved attachments.
        test::writeFile(game / "\\Installcache\\install.ini", "");
    }
};

std::string sha256Of(const std::string& bytes) {
    platform::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return platform::sha256Text(hash.finish());
}

// Every way a signed release can be wrong refuses it whole, with a line that
// says what failed; nothing of it is published. A release signed by either key
// passes, its manifest the signed one whatever the body says.
TEST(SignedRelease, OnlyAReleaseSignedByAKeyTheBuildCarriesIsApplied) {
    const Publishers publishers;
    // Only a source of package bytes for the manifest; it is never started. Each case below serves
    // its own repository with the same standard packages.
    test::PackageRepo packages;
    packages.addStandardPackages();
    // A signature covers exact bytes, so this one string is both signed and served.
    const std::string manifest = manifestOf(packages).dump();
    const std::string good = publishers.first.sign(manifest, "seq:5 file:manifest.json");
    // Works on the lines of the good signature file: index 1 is the signature, index 2 the trusted
    // comment and the last line the global signature. The change is made to a copy, so good stays
    // usable for the other cases.
    const auto edited = [&](const std::function<void(std::vector<std::string>&)>& change) {
        std::vector<std::string> split = lines(good);
        change(split);
        return joined(split);
    };
    // Signs after the change, so the signature holds and only the check of the sha256 field can
    // refuse the release. A null value removes the field, any other value replaces it.
    const auto withSha256 = [&](std::size_t file, const nlohmann::json& value) {
        nlohmann::json changed = manifestOf(packages);
        if (value.is_null()) {
            changed["files"][file].erase("sha256");
        } else {
            changed["files"][file]["sha256"] = value;
        }
        const std::string text = changed.dump();
        return std::pair{text, publishers.first.sign(text, "seq:5")};
    };
    std::string changedByte = manifest;
    // The byte in front of the date text is its opening quote, so the result is no longer valid
    // JSON either. The case still expects BadSignature and not UnreadableManifest: the signature
    // has to be checked before anything is parsed.
    changedByte[changedByte.find("签名发布") - 1] = ' ';
    const std::string first = keyIdOf(publishers.first);
    const std::string second = keyIdOf(publishers.second);
    // Starts with a blank because a key id goes in front of it.
    const std::string digestLine = " sha256:" + sha256Of(manifest) + "\r\n";
    // One added blank is enough for a different digest, standing for another manifest under the
    // same sequence.
    const std::string otherDigestLine = " sha256:" + sha256Of(manifest + " ") + "\r\n";

    struct Case {
        std::string name;
        std::optional<std::pair<std::string, std::string>> attachments;
        // Nothing for a release that passes; its log line names what failed.
        std::optional<ReleaseRefusal> refusal;
        // The full text of the refusal without its line end; the loop compares it exactly.
        std::string line;
        // Installcache\release-sequence.txt before the fetch, if any.
        std::string kept = "";
    };
    // The start common to all refusal lines; the next two are endings that several cases share.
    const std::string refused = "签名清单校验失败:";
    const std::string older = ",不回退到旧的发布";
    const std::string reused = "接受过另一个清单,不接受同一序号的不同清单";
    using R = ReleaseRefusal;
    // The release carries 5 in most cases. Kept numbers 3 and 4 let it pass, but 4 for its own key
    // and 7 for the second key do not: the highest number of any carried key counts. The
    // stranger's 99 is ignored because its key is not carried. The sequence of 20 digits would
    // still fit in 64 unsigned bits, so it is refused for its length and not for an overflow.
    const std::vector<Case> cases = {
        {"signed by the first key", std::pair{manifest, good}, std::nullopt, ""},
        {"signed by the second key", std::pair{manifest, publishers.second.sign(manifest, "seq:5")},
         std::nullopt, ""},
        {"the same sequence again", std::pair{manifest, good}, std::nullopt, "", first + " 5\r\n"},
        {"the same sequence and manifest again", std::pair{manifest, good}, std::nullopt, "",
         first + " 5\r\n" + first + digestLine},
        {"above the highest of both keys", std::pair{manifest, good}, std::nullopt, "",
         first + " 3\r\n" + second + " 4\r\n"},
        {"a key the build no longer carries binds nothing", std::pair{manifest, good}, std::nullopt,
         "", keyIdOf(publishers.stranger) + " 99\r\n" + first + " 4\r\n"},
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
                                                 // The line encodes 74 bytes (2 for the algorithm, 8
                                                 // for the key id, 64 for the signature), so its
                                                 // base64 ends in one '='. Removing that loses no
                                                 // data, and the file must be refused all the same.
                                                 split[1] = split[1].substr(0, split[1].size() - 1);
                                             })},
         R::BadSignature, refused + "签名文件格式不对"},
        {"signature shortened",
         std::pair{manifest, edited([](auto& split) { split[1] = split[1].substr(4); })},
         R::BadSignature, refused + "签名文件格式不对"},
        {"a signature file of 1 MiB", std::pair{manifest, good + std::string(1 << 20, 'A')},
         R::BadSignature, refused + "签名文件过大"},
        {"a replayed older release", std::pair{manifest, good}, R::OlderSequence,
         refused + "发布序号5低于已接受的7" + older, first + " 7\r\n"},
        {"older than the other key's highest", std::pair{manifest, good}, R::OlderSequence,
         refused + "发布序号5(发布者公钥" + first + ")低于发布者公钥" + second + "已接受的7" +
             older,
         first + " 4\r\n" + second + " 7\r\n"},
        {"the same sequence with another manifest", std::pair{manifest, good}, R::ReusedSequence,
         refused + "发布序号5已" + reused, first + " 5\r\n" + first + otherDigestLine},
        {"the other key's sequence with another manifest", std::pair{manifest, good},
         R::ReusedSequence,
         refused + "发布序号5(发布者公钥" + first + ")已由发布者公钥" + second + reused,
         second + " 5\r\n" + second + otherDigestLine},
        {"no sequence", std::pair{manifest, publishers.first.sign(manifest, "file:manifest.json")},
         R::NoSequence, refused + "可信注释中没有seq:发布序号"},
        {"two sequences", std::pair{manifest, publishers.first.sign(manifest, "seq:9 seq:3")},
         R::MalformedSequence, refused + "可信注释中有两个seq:发布序号"},
        {"a sequence of 20 digits",
         std::pair{manifest, publishers.first.sign(manifest, "seq:10000000000000000005")},
         R::MalformedSequence, refused + "可信注释中的seq:发布序号格式不对,应为1到19位数字"},
        {"a file without sha256", withSha256(1, nullptr), R::MissingSha256,
         refused + "文件peizi.zip缺少sha256"},
        {"a sha256 of 63 digits", withSha256(0, std::string(63, 'a')), R::MalformedSha256,
         refused + "文件arcdps.zip的sha256格式不对,应为64位十六进制数字"},
        {"a sha256 of 65 digits", withSha256(0, std::string(65, 'a')), R::MalformedSha256,
         refused + "文件arcdps.zip的sha256格式不对,应为64位十六进制数字"},
        {"a sha256 that is no text", withSha256(2, 7), R::MalformedSha256,
         refused + "文件ReShade64.zip的sha256格式不对,应为64位十六进制数字"},
        {"a manifest that cannot be read", std::pair{"[]", publishers.first.sign("[]", "seq:5")},
         R::UnreadableManifest, refused + "清单无法解析"},
        {"a key set but no attachments", std::nullopt, R::NotSigned,
         refused + "发布中没有manifest.json和manifest.json.minisig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server and game folder per case, so a kept sequence from one case cannot decide
        // the next.
        SignedRepo signedRepo;
        signedRepo.repo.addStandardPackages();
        signedRepo.start(c.attachments);
        AppState state;
        state.gameDir = signedRepo.game.path();
        // Chosen by the text of the case name, so renaming that case means changing this line too.
        const std::string signer = c.name == "signed by the second key" ? second : first;
        const std::string keptPath = signedRepo.game / "\\Installcache\\release-sequence.txt";
        // An empty text means that no file exists. A file that exists but is empty is something
        // else, and is covered as damage in a later test.
        if (!c.kept.empty()) {
            test::writeFile(keptPath, c.kept);
        }
        RemoteSource source = signedRepo.repo.source();
        // The keys are set on the source by the test; without them the fetch asks for no
        // signature.
        source.publisherKeys = publishers.keys();
        const FetchOutcome outcome = fetchReleaseRecord(state, source);
        EXPECT_EQ(outcome.refusal, c.refusal);
        // A fetch only looks; the install that takes the release keeps its sequence.
        EXPECT_EQ(platform::pathExists(keptPath) ? test::readFile(keptPath) : "", c.kept);
        const Release& release = *state.release();
        // After a refusal the log goes straight from the fetch line to the refusal, with no
        // parsing lines, and the rows stay empty although the body itself names packages.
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
        // Names the key that signed, so a reader of the release can tell a signed one from an
        // unsigned one, where it is empty.
        EXPECT_EQ(release.signedBy, signer);
        EXPECT_EQ(release.latestFileDate, "签名发布");
        EXPECT_EQ(release.rows[kArcdps].expectedSha256, std::string(64, 'a'));
        EXPECT_NE(release.rows[kArcdps].downloadUrl, "");
        // The body names rows the signed manifest does not: they stay empty.
        EXPECT_EQ(release.rows[kWrapper].remoteFileName, "");
        // Sequence, manifest digest and carried key ids are kept in the release because a claim
        // for recordSequence is made of just these and the signer's id.
        EXPECT_EQ(release.sequence, 5u);
        EXPECT_EQ(release.manifestSha256, sha256Of(manifest));
        // In the order in which keys() added them.
        EXPECT_EQ(release.carriedKeyIds, (std::vector<std::string>{first, second}));
    }
}

// With no key the log is the one of an unsigned build, attachments or not, and
// nothing is kept in the cache folder.
TEST(SignedRelease, WithoutAKeyAttachmentsChangeNothing) {
    const Publishers publishers;
    std::vector<std::string> logs;
    // Two runs that differ only in the attachments; their logs are collected and compared at the
    // end.
    for (const bool attached : {false, true}) {
        SignedRepo signedRepo;
        signedRepo.repo.addStandardPackages();
        const std::string manifest = manifestOf(signedRepo.repo).dump();
        signedRepo.start(
            attached ? std::optional(std::pair{manifest, publishers.first.sign(manifest, "seq:5")})
                     : std::nullopt);
        AppState state;
        state.gameDir = signedRepo.game.path();
        // The source is used as it comes, with no publisher keys set.
        EXPECT_EQ(fetchReleaseRecord(state, signedRepo.repo.source()).status, FetchStatus::Fine);
        EXPECT_EQ(state.release()->signedBy, "");
        // The date of the body. The signed manifest's own date here would mean that the attachment
        // had been read.
        EXPECT_EQ(state.release()->latestFileDate, "2026-12-01 测试版");
        // A missing sequence file reads as an empty map, not as an error; a file that cannot be
        // read whole gives no map at all.
        EXPECT_TRUE(acceptedSequences(state)->empty());
        logs.push_back(test::logAfterConstruction(state));
    }
    // Comparing the runs with each other shows that attachments make no difference; the exact text
    // then shows that neither log mentions a signature.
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
    // The saved record is the reply of the running repository, so the asset addresses in it lead
    // back to that server. The first case needs them, since nothing is saved beside the record
    // yet.
    test::writeFile(
        signedRepo.game / "\\Installcache\\data.txt",
        client.get(releaseRequestUrl(source), "Accept: */*", kReleaseRecordLimits).body);

    struct Case {
        std::string name;
        std::optional<std::pair<std::string, std::string>> saved;
        FetchStatus status;
    };
    // The order matters because all cases share one game folder: the first must run before any
    // copy is saved, and each later one writes over the copies of the one before. In the last case
    // the server still offers a matching pair, so a refusal there also shows that saved copies are
    // used in preference to the attachments and that a bad copy does not fall back to them.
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
        // The outcome is both returned and left in the state, and the two must agree.
        EXPECT_EQ(state.fetchStatus, c.status);
        // Compares two conditions: BadSignature must be given exactly when the status is a
        // refusal.
        EXPECT_EQ(outcome.refusal == ReleaseRefusal::BadSignature,
                  c.status == FetchStatus::SignatureRefused);
        EXPECT_EQ(state.release()->signedBy,
                  c.status == FetchStatus::Fine ? keyIdOf(publishers.first) : "");
    }
}

// A kept sequence file that cannot be read, or whose lines are not all whole
// ones of ours, stops a signed release rather than let an older one pass, says
// what deleting it costs, and is never written over.
TEST(SignedRelease, AKeptSequenceThatCannotBeReadWholeRefusesTheRelease) {
    const Publishers publishers;
    const std::string id = keyIdOf(publishers.first);
    SignedRepo signedRepo;
    signedRepo.repo.addStandardPackages();
    const std::string manifest = manifestOf(signedRepo.repo).dump();
    // Sequence 8 lies below the 9 in most of the kept texts, so it is a release that an intact
    // file would refuse as older.
    signedRepo.start(std::pair{manifest, publishers.first.sign(manifest, "seq:8")});
    RemoteSource source = signedRepo.repo.source();
    source.publisherKeys = publishers.keys();
    const std::string path = signedRepo.game / "\\Installcache\\release-sequence.txt";
    const std::string unreadable =
        "签名清单校验失败:已接受的发布序号无法读取(Installcache\\release-sequence.txt),"
        "请删除它后再试";
    // The damaged text differs from the unreadable one in naming the cost: once the file is
    // deleted, the next signed release passes even if it is older.
    const std::string damaged =
        "签名清单校验失败:已接受的发布序号文件已损坏(Installcache\\release-sequence.txt),"
        "删除它后下一个签名的发布即使较旧也会被接受";
    struct Case {
        std::string name;
        std::string kept;
        // Damage is the usual result, so only the file that is too large has to name its refusal.
        ReleaseRefusal refusal = ReleaseRefusal::SequenceDamaged;
    };
    // The cut cases show why a line end is required. A file cut inside a number, such as 10 down
    // to 1, still looks like a key and a number, and reading it as 1 would let release 8 through.
    // The 20 nines do not fit in 64 bits. One bad line spoils the file even when a whole line
    // stands before it.
    const std::vector<Case> cases = {
        {"larger than ours", id + " 9\r\n" + std::string(8192, ' '),
         ReleaseRefusal::SequenceUnreadable},
        {"emptied", ""},
        {"cut to the key id", id},
        {"cut after the key id", id + " "},
        {"cut in the number", id + " 1"},
        {"cut before its line end", id + " 9"},
        {"NUL bytes", std::string(64, '\0')},
        {"NUL bytes after a line", id + " 9\r\n" + std::string(16, '\0')},
        {"a number past 19 digits", id + " 99999999999999999999\r\n"},
        {"a word that is no number", id + " nine\r\n"},
        {"a digest cut short", id + " 9\r\n" + id + " sha256:abc\r\n"},
        {"a blank line", id + " 9\r\n\r\n"},
        {"three words", id + " 9 10\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes over the text of the case before; the server and the signed release stay the same
        // throughout.
        test::writeFile(path, c.kept);
        AppState state;
        state.gameDir = signedRepo.game.path();
        const FetchOutcome outcome = fetchReleaseRecord(state, source);
        EXPECT_EQ(outcome.status, FetchStatus::SignatureRefused);
        EXPECT_EQ(outcome.refusal, c.refusal);
        EXPECT_EQ(test::logAfterConstruction(state),
                  "获取api数据成功\r\n" +
                      (c.refusal == ReleaseRefusal::SequenceDamaged ? damaged : unreadable) +
                      "\r\n");
        // No value at all, so a caller cannot mistake damage for a file without entries.
        EXPECT_FALSE(acceptedSequences(state));
        // The claim is well formed and its 10 is above the kept 9, so what stops it is the state
        // of the file.
        const auto taken = recordSequence(state, {id, {id}, 10, std::string(64, 'a')});
        // An assertion that ends the test, because the next line reads the error, which exists
        // only on failure.
        ASSERT_FALSE(taken);
        EXPECT_EQ(taken.error().kind, c.refusal);
        // Neither the fetch nor recordSequence may replace the file, or the evidence of a higher
        // number would be lost.
        EXPECT_EQ(test::readFile(path), c.kept);
    }
}

// What the file keeps, and how: each key's highest number on its own line as
// before, and the manifest taken at it on a line a version that keeps
// numbers alone passes over, reading the same numbers. A number is never
// lowered, and at the same number only the same manifest passes, checked
// against the file as it is when the release is taken.
TEST(SignedRelease, TheKeptSequencesReadTheSameToThePreviousVersion) {
    // The previous version's reading, as it was shipped.
    const auto previousReading = [](const std::string& text) {
        // Takes the text as pairs of words and ignores line ends, so each added line must have
        // exactly two words or all later pairs would shift.
        std::map<std::string, std::uint64_t> sequences;
        std::istringstream lines(text);
        std::string keyId;
        std::string number;
        while (lines >> keyId >> number) {
            // This is what passes over a digest line: "sha256:" and its letters are not digits, so
            // the pair is dropped and the number read before it stays. Numbers of up to 19 digits
            // fit in 64 bits.
            if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 19) {
                continue;
            }
            // A key not seen before starts at 0, and a repeated key keeps its highest number
            // whatever the order of lines.
            std::uint64_t& kept = sequences[keyId];
            kept = std::max<std::uint64_t>(kept, std::strtoull(number.c_str(), nullptr, 10));
        }
        return sequences;
    };
    const Publishers publishers;
    const std::string first = keyIdOf(publishers.first);
    const std::string second = keyIdOf(publishers.second);
    const std::string stranger = keyIdOf(publishers.stranger);
    // The stranger's key is left out, so its kept 40 must not hold back claims of 10 and 11.
    const std::vector<std::string> carried = {first, second};
    test::TempDir game;
    AppState state;
    state.gameDir = game.path();
    createDirectories(game / "\\Installcache");
    const std::string path = game / "\\Installcache\\release-sequence.txt";
    // A file the previous version wrote, with a key this build no longer carries.
    test::writeFile(path, stranger + " 40\r\n" + first + " 3\r\n");
    const std::string a(64, 'a');
    const std::string b(64, 'b');

    struct Step {
        std::string name;
        SequenceClaim claim;
        std::optional<ReleaseRefusal> refusal;
    };
    using R = ReleaseRefusal;
    // The steps share one file and build on each other. First goes from 3 to 10; second may then
    // take 10 with the same digest, and 11 with another. After that a claim of 10 by first is
    // older, although it equals that key's own number, because second stands at 11.
    const std::vector<Step> steps = {
        {"the first key raised", {first, carried, 10, a}, std::nullopt},
        {"the same release again", {first, carried, 10, a}, std::nullopt},
        {"the same number, another manifest", {first, carried, 10, b}, R::ReusedSequence},
        {"the new key, the same number and manifest", {second, carried, 10, a}, std::nullopt},
        {"the new key above it", {second, carried, 11, b}, std::nullopt},
        {"the old key below the new key's", {first, carried, 10, a}, R::OlderSequence},
        {"the old key below its own", {first, carried, 9, a}, R::OlderSequence},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto taken = recordSequence(state, step.claim);
        // Turns success into an empty optional and a failure into its kind, so both compare with
        // the expected refusal in one line.
        EXPECT_EQ(taken ? std::nullopt : std::optional(taken.error().kind), step.refusal);
        // Checked after refused steps too, so a refusal must also leave a file that both readings
        // agree on.
        EXPECT_EQ(previousReading(test::readFile(path)), *acceptedSequences(state));
    }
    // The 40 of the key that is no longer carried is still there: rewriting the file keeps entries
    // it does not use.
    EXPECT_EQ(*acceptedSequences(state),
              (std::map<std::string, std::uint64_t>{{stranger, 40}, {first, 10}, {second, 11}}));
    const KeptSequences kept = *keptSequences(state);
    EXPECT_EQ(kept.at(first).manifestSha256, a);
    EXPECT_EQ(kept.at(second).manifestSha256, b);
    // Its line was written without a digest and no claim has touched it, so the digest stays
    // empty.
    EXPECT_EQ(kept.at(stranger).manifestSha256, "");
    // One key after another, in the order of their ids.
    std::map<std::string, std::string> lines = {
        {first, first + " 10\r\n" + first + " sha256:" + a + "\r\n"},
        {second, second + " 11\r\n" + second + " sha256:" + b + "\r\n"},
        {stranger, stranger + " 40\r\n"}};
    std::string text;
    // The ids come from the signers, so the expected order is left to the map's sorting instead of
    // being written down.
    for (const auto& [id, line] : lines) {
        text += line;
    }
    EXPECT_EQ(test::readFile(path), text);
}

// A key text that reads as no key still asks for a signature: a garbled
// build refuses every release rather than checking none. Keys from the
// environment add to the built-in ones.
TEST(SignedRelease, AGarbledKeyRefusesEveryRelease) {
    PublisherKeys keys;
    // Blanks and a separator contain no key text, so nothing is required.
    addPublisherKeys(keys, " ; ");
    EXPECT_FALSE(keys.required);
    // The text cannot be read as a key, yet required is set while the key list stays empty. The
    // rest of the test relies on that pair of facts.
    addPublisherKeys(keys, "RWQnot-a-key");
    EXPECT_TRUE(keys.required);
    EXPECT_TRUE(keys.keys.empty());

    const Publishers publishers;
    SignedRepo signedRepo;
    signedRepo.repo.addStandardPackages();
    const std::string manifest = manifestOf(signedRepo.repo).dump();
    // The release itself is properly signed, so the refusal below comes from the keys alone.
    signedRepo.start(std::pair{manifest, publishers.first.sign(manifest, "seq:1")});
    RemoteSource source = signedRepo.repo.source();
    source.publisherKeys = keys;
    AppState state;
    const FetchOutcome outcome = fetchReleaseRecord(state, source);
    EXPECT_EQ(outcome.status, FetchStatus::SignatureRefused);
    // With an empty list no key id can match, so the result is an unknown key and not a bad
    // signature.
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
    // The fault is limited to the signature file. The release record and manifest.json are still
    // served, so the fetch gets as far as the attachments.
    options.fault = tools::Fault::DownloadStatus;
    options.faultFile = "manifest.json.minisig";
    repo.start(options);
    RemoteSource source = repo.source();
    source.publisherKeys = publishers.keys();
    AppState state;
    const FetchOutcome outcome = fetchReleaseRecord(state, source);
    // BadReply with no refusal tells a caller that the request failed, not that the publisher's
    // release was found wrong.
    EXPECT_EQ(outcome.status, FetchStatus::BadReply);
    EXPECT_EQ(outcome.refusal, std::nullopt);
    EXPECT_EQ(state.fetchStatus, FetchStatus::BadReply);
    EXPECT_EQ(
        test::logAfterConstruction(state),
        "获取api数据成功\r\n获取签名清单失败:下载manifest.json.minisig失败!连接返回代码:404\r\n");
    // The body had arrived and names packages, but without its signature none of it may be
    // published.
    EXPECT_EQ(state.release()->rows[kArcdps].remoteFileName, "");
}

// An attachment larger than a release record may be is the release's own, and
// fetching again would bring it again: it is refused as too large, never
// named as a reply that came.
TEST(SignedRelease, AnAttachmentTooLargeIsRefusedAsTooLarge) {
    const Publishers publishers;
    test::PackageRepo packages;
    packages.addStandardPackages();
    const std::string manifest = manifestOf(packages).dump();
    const std::string signature = publishers.first.sign(manifest, "seq:5");
    struct Case {
        std::string name;
        bool manifestTooLarge;
        ReleaseRefusal refusal;
        // The part of the log line that names what was too large; the limit in bytes follows it.
        std::string what;
    };
    // The two attachments give different refusals: a large manifest has a kind of its own, while a
    // large signature file counts as a bad signature.
    const std::vector<Case> cases = {
        {"the manifest", true, ReleaseRefusal::ManifestTooLarge, "manifest.json过大"},
        {"the signature", false, ReleaseRefusal::BadSignature, "签名文件过大"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedRepo signedRepo;
        signedRepo.repo.addStandardPackages();
        // Blanks after a JSON document, or after the last line, change no meaning.
        const std::string padding(64 * 1024, c.manifestTooLarge ? ' ' : '\n');
        // Only one of the two grows in each case. A padded manifest no longer matches its
        // signature either, so expecting ManifestTooLarge also fixes the order: size comes before
        // the signature check.
        signedRepo.start(std::pair{c.manifestTooLarge ? manifest + padding : manifest,
                                   c.manifestTooLarge ? signature : signature + padding});
        RemoteSource source = signedRepo.repo.source();
        source.publisherKeys = publishers.keys();
        // A copy of the usual limits with only the body size lowered, to 32 * 1024 = 32768 bytes,
        // the number in the expected log. The 64 KiB of padding exceed it on their own, while the
        // release record still has to fit, since its fetch is logged as a success.
        TransferLimits limits = kReleaseRecordLimits;
        limits.maxBodyBytes = 32 * 1024;
        AppState state;
        state.gameDir = signedRepo.game.path();
        const FetchOutcome outcome = fetchReleaseRecord(state, source, limits);
        EXPECT_EQ(outcome.status, FetchStatus::SignatureRefused);
        EXPECT_EQ(outcome.refusal, c.refusal);
        EXPECT_EQ(test::logAfterConstruction(state),
                  "获取api数据成功\r\n签名清单校验失败:" + c.what + "(超过32768字节)\r\n");
    }
}

}  // namespace
}  // namespace tervalis
