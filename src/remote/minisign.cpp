/*
 * Reads minisign public keys and signature files and checks them with libsodium. Data is first
 * reduced to a BLAKE2b digest, from memory or piece by piece from a file, and both routes end in
 * verifySignedDigest. That function parses the four lines of the signature text, picks the key by
 * id, then checks the signature of the digest and the one that covers the trusted comment. Only a
 * comment that passed both is returned, so sequenceOf should be given the comment of a
 * VerifiedSignature. The entry points that use libsodium go through ready() first.
 */
#include "remote/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace tervalis {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The blank after the colon belongs to the prefix, so it is not part of the comment text that gets
// verified.
constexpr std::string_view kTrusted = "trusted comment: ";
// Algorithm letters, key id, then the key or signature itself: the id starts at byte 2 and the
// payload at byte 10. A key is 42 bytes (56 base64 characters), a signature 74 (100 with padding).
constexpr std::size_t kKeyBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;

Error<SignatureFault> refused(SignatureFault fault) {
    switch (fault) {
        case SignatureFault::MalformedKey:
            return {fault, "发布者公钥格式不对"};
        case SignatureFault::MalformedSignature:
            return {fault, "签名文件格式不对"};
        case SignatureFault::LegacyForm:
            return {fault, "签名是旧的不安全格式"};
        case SignatureFault::UnknownKey:
            return {fault, "签名不是用已知的发布者公钥做的"};
        case SignatureFault::BadSignature:
            return {fault, "签名和文件不符"};
        case SignatureFault::BadTrustedComment:
            return {fault, "签名中的可信注释被改动过"};
    }
    // Reached only for a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new fault lacks its text.
    return {fault, ""};
}

// The text's lines without their ends; a CR before the LF goes too.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        // A final line end adds no empty line: "a\nb\n" and "a\nb" both give two lines, while
        // "a\n\n" gives "a" and an empty one. The count of four in verifySignedDigest relies on
        // this.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// Strict base64 of exactly `size` bytes.
std::optional<std::vector<std::uint8_t>> decoded(std::string_view text, std::size_t size) {
    std::vector<std::uint8_t> bytes(size + 1);
    std::size_t length = 0;
    const char* end = nullptr;
    // With `end` passed, libsodium stops at the first character that is not base64 and still
    // reports success, so `end` must be compared with the end of the text. The ignore list is
    // null, so even a blank inside the text is refused.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != size) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

// sodium_init returns 0 the first time, 1 when already initialised and -1 on failure, so calling
// this before each use is fine.
bool ready() {
    return sodium_init() >= 0;
}

}  // namespace

// The last line that is neither empty nor an untrusted comment is taken as the key. When there is
// none, the empty text decodes to 0 bytes instead of 42 and is refused as malformed.
Result<PublicKey, SignatureFault> parsePublicKey(std::string_view text) {
    std::string_view encoded;
    for (const std::string_view line : linesOf(text)) {
        if (!line.empty() && line.substr(0, kUntrusted.size()) != kUntrusted) {
            encoded = line;
        }
    }
    const auto bytes = ready() ? decoded(encoded, kKeyBytes) : std::nullopt;
    if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
        return refused(SignatureFault::MalformedKey);
    }
    PublicKey key;
    std::copy_n(bytes->begin() + 2, key.id.size(), key.id.begin());
    std::copy_n(bytes->begin() + 10, key.key.size(), key.key.begin());
    return key;
}

// The id is stored with its lowest byte first, so it is printed from the back: bytes 01 02 03 04
// 05 06 07 08 give "0807060504030201".
std::string keyIdText(const std::array<std::uint8_t, 8>& id) {
    std::string text;
    for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", *byte);
        text += digits;
    }
    return text;
}

struct SignedDigestHash::State {
    crypto_generichash_state hash;
};

SignedDigestHash::SignedDigestHash() : state_(std::make_unique<State>()) {
    // No key and the full 64-byte output: both must stay so, or the digest no longer matches what
    // minisign signs.
    crypto_generichash_init(&state_->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

// Defined here because unique_ptr can delete State only where it is a complete type.
SignedDigestHash::~SignedDigestHash() = default;

void SignedDigestHash::update(std::string_view piece) {
    crypto_generichash_update(&state_->hash, reinterpret_cast<const unsigned char*>(piece.data()),
                              piece.size());
}

SignedDigest SignedDigestHash::finish() {
    static_assert(std::tuple_size_v<SignedDigest> == crypto_generichash_BYTES_MAX);
    SignedDigest digest{};
    crypto_generichash_final(&state_->hash, digest.data(), digest.size());
    return digest;
}

std::optional<SignedDigest> signedDigestOfFile(const std::string& path, std::size_t pieceBytes) {
    if (!ready()) {
        return std::nullopt;
    }
    std::FILE* file = platform::openForReading(path);
    if (file == nullptr) {
        return std::nullopt;
    }
    SignedDigestHash hash;
    // A size of 0 is raised to 1; otherwise the first fread would return 0 and any file would get
    // the digest of empty data.
    std::vector<char> piece(std::max<std::size_t>(pieceBytes, 1));
    std::size_t got = 0;
    while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
        hash.update({piece.data(), got});
    }
    // fread returns 0 at the end and on an error alike. The error flag tells them apart and must
    // be read before fclose; without it a half-read file would yield a digest.
    const bool whole = std::ferror(file) == 0;
    std::fclose(file);
    if (!whole) {
        return std::nullopt;
    }
    return hash.finish();
}

Result<VerifiedSignature, SignatureFault> verifySignature(std::string_view data,
                                                          std::string_view signatureText,
                                                          const std::vector<PublicKey>& keys) {
    // Tested before hashing, so that an oversized signature text costs no pass over the data.
    // verifySignedDigest repeats the test for its direct callers.
    if (signatureText.size() > kMaxSignatureBytes || !ready()) {
        return refused(SignatureFault::MalformedSignature);
    }
    SignedDigestHash hash;
    hash.update(data);
    return verifySignedDigest(hash.finish(), signatureText, keys);
}

Result<VerifiedSignature, SignatureFault> verifySignedDigest(const SignedDigest& digest,
                                                             std::string_view signatureText,
                                                             const std::vector<PublicKey>& keys) {
    if (signatureText.size() > kMaxSignatureBytes || !ready()) {
        return refused(SignatureFault::MalformedSignature);
    }
    const std::vector<std::string_view> lines = linesOf(signatureText);
    if (lines.size() != 4 || lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
        lines[2].substr(0, kTrusted.size()) != kTrusted) {
        return refused(SignatureFault::MalformedSignature);
    }
    const auto signature = decoded(lines[1], kSignatureBytes);
    const auto global = decoded(lines[3], crypto_sign_BYTES);
    if (!signature || !global) {
        return refused(SignatureFault::MalformedSignature);
    }
    // "Ed" is a well-formed signature of the unhashed kind, so it is tested ahead of the general
    // letter check to get its own message. Only "ED" goes on.
    if ((*signature)[0] == 'E' && (*signature)[1] == 'd') {
        return refused(SignatureFault::LegacyForm);
    }
    if ((*signature)[0] != 'E' || (*signature)[1] != 'D') {
        return refused(SignatureFault::MalformedSignature);
    }
    VerifiedSignature verified;
    std::copy_n(signature->begin() + 2, verified.keyId.size(), verified.keyId.begin());
    // The id merely selects a key and proves nothing by itself. If two keys share an id, only the
    // first is tried.
    const auto key = std::find_if(keys.begin(), keys.end(), [&](const PublicKey& known) {
        return known.id == verified.keyId;
    });
    if (key == keys.end()) {
        return refused(SignatureFault::UnknownKey);
    }
    const unsigned char* signed64 = signature->data() + 10;
    if (crypto_sign_verify_detached(signed64, digest.data(), digest.size(), key->key.data()) != 0) {
        return refused(SignatureFault::BadSignature);
    }
    verified.trustedComment = std::string(lines[2].substr(kTrusted.size()));
    // The global signature covers the 64 signature bytes followed by the comment without its
    // prefix. This ties the comment to this one signature, so a comment from another release
    // cannot be put in its place.
    std::vector<std::uint8_t> bound(signed64, signed64 + crypto_sign_BYTES);
    bound.insert(bound.end(), verified.trustedComment.begin(), verified.trustedComment.end());
    if (crypto_sign_verify_detached(global->data(), bound.data(), bound.size(), key->key.data()) !=
        0) {
        return refused(SignatureFault::BadTrustedComment);
    }
    return verified;
}

Result<std::uint64_t, SequenceFault> sequenceOf(std::string_view trustedComment) {
    constexpr std::string_view kField = "seq:";
    std::optional<std::string_view> number;
    std::size_t start = 0;
    // For "seq:7 file:x" the fields are [0,5) and [6,12); start then becomes 13, past the size of
    // 12, and the loop ends. Doubled blanks give empty fields, which match nothing.
    while (start <= trustedComment.size()) {
        const std::size_t end =
            std::min(trustedComment.find_first_of(" \t", start), trustedComment.size());
        const std::string_view field = trustedComment.substr(start, end - start);
        if (field.substr(0, kField.size()) == kField) {
            if (number) {
                return Error<SequenceFault>{SequenceFault::Twice, "可信注释中有两个seq:发布序号"};
            }
            number = field.substr(kField.size());
        }
        start = end + 1;
    }
    if (!number) {
        return Error<SequenceFault>{SequenceFault::Missing, "可信注释中没有seq:发布序号"};
    }
    // 19 digits always fit in 64 bits; a 20th could pass them.
    if (number->empty() || number->size() > 19 ||
        !std::all_of(number->begin(), number->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return Error<SequenceFault>{SequenceFault::Malformed,
                                    "可信注释中的seq:发布序号格式不对,应为1到19位数字"};
    }
    // The checks above leave 1 to 19 digits, so stoull cannot throw here. Leading zeros are
    // accepted: "007" reads as 7.
    return std::stoull(std::string(*number));
}

}  // namespace tervalis
