#include "remote/signed_manifest.h"

#include <nlohmann/json.hpp>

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

// The manifest must name a SHA-256 for each of its files: with MD5 alone, a
// collision made ahead of signing could swap a package afterwards.
Result<void, ReleaseRefusal> everyFileHasSha256(const std::string& text) {
    const nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object() || !manifest.contains("files") ||
        !manifest["files"].is_array()) {
        return manifestRefusal(ReleaseRefusal::UnreadableManifest, "清单无法解析");
    }
    for (const nlohmann::json& file : manifest["files"]) {
        if (!file.is_object()) {
            return manifestRefusal(ReleaseRefusal::UnreadableManifest, "清单无法解析");
        }
        if (!file.contains("sha256") || !isSha256Text(file["sha256"])) {
            const std::string name = file.contains("name") && file["name"].is_string()
                                         ? file["name"].get<std::string>()
                                         : std::string("(无名)");
            return manifestRefusal(ReleaseRefusal::MissingSha256, "文件" + name + "缺少sha256");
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
    const std::string keyId = keyIdText(verified->keyId);
    const auto sequence = sequenceOf(verified->trustedComment);
    if (!sequence) {
        return manifestRefusal(ReleaseRefusal::NoSequence, "可信注释中没有seq:发布序号");
    }
    const auto accepted = acceptedSequences(state);
    if (!accepted) {
        return manifestRefusal(ReleaseRefusal::SequenceUnreadable,
                               "已接受的发布序号无法读取(Installcache\\release-sequence.txt),"
                               "请删除它后再试");
    }
    const auto kept = accepted->find(keyId);
    if (kept != accepted->end() && *sequence < kept->second) {
        return manifestRefusal(ReleaseRefusal::OlderSequence,
                               "发布序号" + std::to_string(*sequence) + "低于已接受的" +
                                   std::to_string(kept->second) + ",不回退到旧的发布");
    }
    if (auto content = everyFileHasSha256(attachments.manifest); !content) {
        return content.error();
    }
    return SignedManifest{attachments.manifest, keyId, *sequence};
}

}  // namespace tervalis
