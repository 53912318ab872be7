#include "remote/release_sequence.h"

#include <algorithm>
#include <string_view>

#include "platform/platform.h"
#include "remote/signed_manifest.h"
#include "state/cache_files.h"
#include "state/file_replace.h"

namespace tervalis {

namespace {

// A few keys' lines are a few hundred bytes: a larger file is not ours.
constexpr std::uint64_t kMaxSequenceFileBytes = 4096;
// The manifest's digest goes on a line of its own whose second word is no
// number, so that a version that keeps numbers alone passes over it.
constexpr std::string_view kDigestPrefix = "sha256:";

bool allOf(std::string_view text, std::string_view digits) {
    return text.find_first_not_of(digits) == std::string_view::npos;
}

// Every line "<key id> <sequence>" or "<key id> sha256:<digest>", each with
// its line end; nothing when any line is not so, or there is none: a file cut
// short, emptied or overwritten must not read as fewer releases taken.
std::optional<KeptSequences> parsedSequences(std::string_view text) {
    if (text.empty() || text.back() != '\n') {
        return std::nullopt;
    }
    KeptSequences kept;
    while (!text.empty()) {
        std::string_view line = text.substr(0, text.find('\n'));
        text.remove_prefix(line.size() + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t blank = line.find(' ');
        if (blank != 16 || !allOf(line.substr(0, blank), "0123456789ABCDEF")) {
            return std::nullopt;
        }
        KeptSequence& key = kept[std::string(line.substr(0, blank))];
        const std::string_view word = line.substr(blank + 1);
        if (word.substr(0, kDigestPrefix.size()) == kDigestPrefix) {
            const std::string_view digest = word.substr(kDigestPrefix.size());
            if (digest.size() != 64 || !allOf(digest, "0123456789abcdef")) {
                return std::nullopt;
            }
            key.manifestSha256 = std::string(digest);
        } else if (!word.empty() && word.size() <= 19 && allOf(word, "0123456789")) {
            key.sequence = std::max<std::uint64_t>(key.sequence, std::stoull(std::string(word)));
        } else {
            return std::nullopt;
        }
    }
    return kept;
}

std::string sequenceFileText(const KeptSequences& kept) {
    std::string text;
    for (const auto& [keyId, key] : kept) {
        text += keyId + " " + std::to_string(key.sequence) + "\r\n";
        if (!key.manifestSha256.empty()) {
            text += keyId + " " + std::string(kDigestPrefix) + key.manifestSha256 + "\r\n";
        }
    }
    return text;
}

// "发布序号10低于已接受的11", or with another key's number
// "发布序号10(发布者公钥A)低于发布者公钥B已接受的11".
std::string sequenceAgainst(const SequenceClaim& claim, const std::string& keptBy) {
    const std::string number = "发布序号" + std::to_string(claim.sequence);
    return keptBy == claim.keyId ? number : number + "(发布者公钥" + claim.keyId + ")";
}

Result<void, ReleaseRefusal> meetsKeptSequences(const KeptSequences& kept,
                                                const SequenceClaim& claim) {
    std::vector<std::string> binding = claim.carriedKeyIds;
    binding.push_back(claim.keyId);
    // The signing key itself names a floor it shares with another key.
    std::string floorKey = claim.keyId;
    std::uint64_t floor = 0;
    for (const std::string& keyId : binding) {
        const auto key = kept.find(keyId);
        if (key != kept.end() && key->second.sequence > floor) {
            floor = key->second.sequence;
            floorKey = keyId;
        }
    }
    if (claim.sequence < floor) {
        const std::string by = floorKey == claim.keyId ? "" : "发布者公钥" + floorKey;
        return manifestRefusal(ReleaseRefusal::OlderSequence,
                               sequenceAgainst(claim, floorKey) + "低于" + by + "已接受的" +
                                   std::to_string(floor) + ",不回退到旧的发布");
    }
    for (const std::string& keyId : binding) {
        const auto key = kept.find(keyId);
        if (key != kept.end() && key->second.sequence == claim.sequence &&
            !key->second.manifestSha256.empty() &&
            key->second.manifestSha256 != claim.manifestSha256) {
            const std::string by = keyId == claim.keyId ? "" : "由发布者公钥" + keyId;
            return manifestRefusal(ReleaseRefusal::ReusedSequence,
                                   sequenceAgainst(claim, keyId) + "已" + by +
                                       "接受过另一个清单,不接受同一序号的不同清单");
        }
    }
    return {};
}

}  // namespace

Result<KeptSequences, ReleaseRefusal> keptSequences(const AppState& state) {
    // Only a missing file keeps nothing: a link, even one to nowhere, or a
    // pipe there is a file that cannot be read.
    platform::PlainFileFault fault{};
    const auto text = platform::readPlainFile(cacheFilePath(state, kSequenceFileName),
                                              state.gameDir, kMaxSequenceFileBytes, fault);
    if (!text && fault == platform::PlainFileFault::Missing) {
        return KeptSequences{};
    }
    if (!text) {
        return manifestRefusal(ReleaseRefusal::SequenceUnreadable,
                               "已接受的发布序号无法读取(Installcache\\release-sequence.txt),"
                               "请删除它后再试");
    }
    auto kept = parsedSequences(*text);
    if (!kept) {
        return manifestRefusal(ReleaseRefusal::SequenceDamaged,
                               "已接受的发布序号文件已损坏(Installcache\\release-sequence.txt),"
                               "删除它后下一个签名的发布即使较旧也会被接受");
    }
    return std::move(*kept);
}

std::optional<std::map<std::string, std::uint64_t>> acceptedSequences(const AppState& state) {
    const auto kept = keptSequences(state);
    if (!kept) {
        return std::nullopt;
    }
    std::map<std::string, std::uint64_t> sequences;
    for (const auto& [keyId, key] : *kept) {
        sequences[keyId] = key.sequence;
    }
    return sequences;
}

SequenceClaim sequenceClaimOf(const Release& release) {
    return {release.signedBy, release.carriedKeyIds, release.sequence, release.manifestSha256};
}

Result<void, ReleaseRefusal> checkSequenceClaim(const AppState& state, const SequenceClaim& claim) {
    const auto kept = keptSequences(state);
    if (!kept) {
        return kept.error();
    }
    return meetsKeptSequences(*kept, claim);
}

Result<bool, ReleaseRefusal> recordSequence(const AppState& state, const SequenceClaim& claim) {
    auto kept = keptSequences(state);
    if (!kept) {
        return kept.error();
    }
    if (auto meets = meetsKeptSequences(*kept, claim); !meets) {
        return meets.error();
    }
    KeptSequence& own = (*kept)[claim.keyId];
    const KeptSequence taken = {claim.sequence, claim.manifestSha256};
    const std::string path = cacheFilePath(state, kSequenceFileName);
    if (own.sequence == taken.sequence && own.manifestSha256 == taken.manifestSha256 &&
        platform::pathExists(path)) {
        return true;
    }
    own = taken;
    // On the disk before it takes the name: a crash must not leave a file
    // that reads as fewer releases taken.
    return replaceFile(path, cacheFilePath(state, kSequenceTemporaryFileName),
                       sequenceFileText(*kept), FileDurability::OnDisk);
}

}  // namespace tervalis
