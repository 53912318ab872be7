/*
 * Decides whether a downloaded manifest and its signature may become a release, and if so returns
 * the manifest with its signing key, sequence and digest. The checks run in a fixed order:
 * signature size, signature, sequence number, kept sequences, then the manifest's contents. The
 * first failure ends the run, its kind telling the caller why and its text ready for the log. The
 * kept sequences are only read here, never raised.
 */
#include "remote/signed_manifest.h"

#include <nlohmann/json.hpp>

#include "platform/sha256.h"
#include "remote/minisign.h"
#include "remote/release_sequence.h"

namespace tervalis {

namespace {

bool isSha256Text(const nlohmann::json& value) {
    if (!value.is_string()) {
        return false;
    }
    const std::string& text = value.get_ref<const std::string&>();
    return text.size() == 64 &&
           text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string sha256Of(const std::string& bytes) {
    platform::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return platform::sha256Text(hash.finish());
}

// The manifest must name a SHA-256 for each of its files: with MD5 alone, a
// collision made ahead of signing could swap a package afterwards.
Result<void, ReleaseRefusal> everyFileHasSha256(const std::string& text) {
    // With exceptions off, bad JSON comes back as a discarded value, which the next test turns
    // into a refusal. That test must check for the key before looking up "files", since operator[]
    // on a const object requires the key to exist.
    const nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object() || !manifest.contains("files") ||
        !manifest["files"].is_array()) {
        return manifestRefusal(ReleaseRefusal::UnreadableManifest, "清单无法解析");
    }
    for (const nlohmann::json& file : manifest["files"]) {
        if (!file.is_object()) {
            return manifestRefusal(ReleaseRefusal::UnreadableManifest, "清单无法解析");
        }
        // The name serves only the refusal's text, so a missing or non-string one gets a
        // placeholder and is not refused here.
        const std::string name = file.contains("name") && file["name"].is_string()
                                     ? file["name"].get<std::string>()
                                     : std::string("(无名)");
        if (!file.contains("sha256")) {
            return manifestRefusal(ReleaseRefusal::MissingSha256, "文件" + name + "缺少sha256");
        }
        if (!isSha256Text(file["sha256"])) {
            return manifestRefusal(ReleaseRefusal::MalformedSha256,
                                   "文件" + name + "的sha256格式不对,应为64位十六进制数字");
        }
    }
    return {};
}

}  // namespace

Error<ReleaseRefusal> manifestRefusal(ReleaseRefusal kind, const std::string& what) {
    return {kind, kRefusalPrefix + what};
}

Result<SignedManifest, ReleaseRefusal> checkSignedManifest(const AppState& state,
                                                           const PublisherKeys& keys,
                                                           const Attachments& attachments) {
    if (attachments.signature.size() > kMaxSignatureBytes) {
        return manifestRefusal(ReleaseRefusal::BadSignature, "签名文件过大");
    }
    const auto verified = verifySignature(attachments.manifest, attachments.signature, keys.keys);
    if (!verified) {
        return manifestRefusal(verified.error().kind == SignatureFault::UnknownKey
                                   ? ReleaseRefusal::UnknownKey
                                   : ReleaseRefusal::BadSignature,
                               verified.error().text);
    }
    // The trusted comment is read only after the signature has passed, because the signature
    // vouches for it as well as for the manifest.
    const auto sequence = sequenceOf(verified->trustedComment);
    if (!sequence) {
        return manifestRefusal(sequence.error().kind == SequenceFault::Missing
                                   ? ReleaseRefusal::NoSequence
                                   : ReleaseRefusal::MalformedSequence,
                               sequence.error().text);
    }
    // The digest is taken over the bytes as they came, so the same manifest fetched again matches
    // the one kept at its sequence, while one that differs by a single space under that number
    // does not.
    SignedManifest manifest{attachments.manifest,
                            keyIdText(verified->keyId),
                            *sequence,
                            sha256Of(attachments.manifest),
                            {}};
    // Every key of the build goes in, not just the signer: if key A is kept at 11, a release
    // signed by key B with 10 is refused as OlderSequence.
    for (const PublicKey& key : keys.keys) {
        manifest.carriedKeyIds.push_back(keyIdText(key.id));
    }
    if (auto meets = checkSequenceClaim(state, {manifest.keyId, manifest.carriedKeyIds,
                                                manifest.sequence, manifest.manifestSha256});
        !meets) {
        return meets.error();
    }
    if (auto content = everyFileHasSha256(attachments.manifest); !content) {
        return content.error();
    }
    return manifest;
}

}  // namespace tervalis
