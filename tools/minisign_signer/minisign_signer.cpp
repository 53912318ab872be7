/*
 * Makes or loads an Ed25519 key pair and writes the text files minisign reads: public keys and
 * signatures. Both public ways to get a Signer start libsodium first, and the private constructor
 * relies on that. Decoded key material is wiped once it has been copied into the Signer, whose
 * destructor wipes its own copy.
 */
#include "minisign_signer.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "remote/minisign.h"

namespace tervalis::tools {

namespace {

// The second line of a minisign secret key file, decoded: "Ed", the key
// derivation ("Sc", or two zero bytes for a key without a password), the
// checksum's kind "B2", the derivation's salt and limits, then the key's id,
// its Ed25519 secret key and the checksum.
constexpr std::size_t kSecretKeyFileBytes = 2 + 2 + 2 + 32 + 8 + 8 + 8 + 64 + 32;
// Positions in the 158 decoded bytes. The id follows three 2-byte tags, the 32-byte salt and two
// 8-byte limits: 6 + 32 + 16 = 54, which puts the secret key at 62.
constexpr std::size_t kDerivationAt = 2;
constexpr std::size_t kChecksumKindAt = 4;
constexpr std::size_t kIdAt = 54;
constexpr std::size_t kSecretAt = kIdAt + 8;

// May be called repeatedly: sodium_init() returns 1 when the library is already running, and only
// a negative result is a failure.
void startSodium() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot start");
    }
}

bool holds(const std::array<std::uint8_t, kSecretKeyFileBytes>& bytes, std::size_t at,
           const char (&two)[3]) {
    return bytes[at] == static_cast<std::uint8_t>(two[0]) &&
           bytes[at + 1] == static_cast<std::uint8_t>(two[1]);
}

// The result points into `text` and is valid only as long as that is. Text without a line break
// gives an empty view, which then fails to decode.
std::string_view secondLine(std::string_view text) {
    const std::size_t first = text.find('\n');
    if (first == std::string_view::npos) {
        return {};
    }
    std::string_view line = text.substr(first + 1);
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

std::string base64(const std::vector<unsigned char>& bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a closing zero byte, which must not end up in the file's text.
    text.resize(text.size() - 1);
    return text;
}

}  // namespace

Signer::Signer() {
    startSodium();
    crypto_sign_keypair(public_.data(), secret_.data());
    randombytes_buf(id_.data(), id_.size());
}

Signer::Signer(const std::array<std::uint8_t, 8>& id, const std::array<std::uint8_t, 64>& secret)
    : id_(id), secret_(secret) {
    // libsodium's 64-byte secret key is the 32-byte seed followed by the public key, so the public
    // half is simply taken from it.
    crypto_sign_ed25519_sk_to_pk(public_.data(), secret_.data());
}

Signer::~Signer() {
    sodium_memzero(secret_.data(), secret_.size());
}

std::optional<Signer> Signer::fromSecretKeyFile(std::string_view text, std::string& error) {
    startSodium();
    const std::string_view line = secondLine(text);
    std::array<std::uint8_t, kSecretKeyFileBytes> bytes{};
    std::size_t length = 0;
    // The line must decode to exactly 158 bytes. With no end pointer given, libsodium also refuses
    // characters left over after the base64.
    const bool decoded =
        sodium_base642bin(bytes.data(), bytes.size(), line.data(), line.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) == 0 &&
        length == bytes.size();
    std::optional<Signer> signer;
    if (!decoded || !holds(bytes, 0, "Ed") || !holds(bytes, kChecksumKindAt, "B2")) {
        error = "is not a minisign secret key file";
    } else if (holds(bytes, kDerivationAt, "Sc")) {
        error =
            "is protected by a password, which this tool does not ask for: use a key made with "
            "minisign -G -W, or sign with minisign -S itself";
    } else if (bytes[kDerivationAt] != 0 || bytes[kDerivationAt + 1] != 0) {
        error = "names a key derivation that minisign does not use";
    } else {
        std::array<std::uint8_t, 8> id{};
        std::array<std::uint8_t, 64> secret{};
        std::copy_n(bytes.begin() + kIdAt, id.size(), id.begin());
        std::copy_n(bytes.begin() + kSecretAt, secret.size(), secret.begin());
        // minisign checks no checksum of a key without a password; a damaged
        // key shows in its public half, which its seed must give.
        std::array<std::uint8_t, 32> derived{};
        std::array<std::uint8_t, 64> scratch{};
        // Only the first 32 bytes of `secret`, the seed, are read here; the public key they give
        // is then compared with the last 32.
        crypto_sign_seed_keypair(derived.data(), scratch.data(), secret.data());
        if (sodium_memcmp(derived.data(), secret.data() + 32, derived.size()) == 0) {
            signer = Signer(id, secret);
        } else {
            error = "is damaged: its secret key does not give its public key";
        }
        // The Signer holds its own copy by now, so the locals can be cleared whether or not the
        // key was accepted.
        sodium_memzero(secret.data(), secret.size());
        sodium_memzero(scratch.data(), scratch.size());
    }
    sodium_memzero(bytes.data(), bytes.size());
    return signer;
}

std::string Signer::keyId() const {
    return keyIdText(id_);
}

std::string Signer::publicKeyText() const {
    // 2 + 8 + 32 = 42 bytes: the algorithm's letters, the key's id and the public key.
    std::vector<unsigned char> bytes = {'E', 'd'};
    bytes.insert(bytes.end(), id_.begin(), id_.end());
    bytes.insert(bytes.end(), public_.begin(), public_.end());
    return "untrusted comment: minisign public key " + keyId() + "\n" + base64(bytes) + "\n";
}

std::string Signer::sign(std::string_view data, std::string_view trustedComment,
                         bool legacy) const {
    std::vector<unsigned char> message(data.begin(), data.end());
    // The prehashed form signs the 64-byte BLAKE2b hash of the data, the legacy form the data
    // itself. The tag below, "ED" or "Ed", tells the verifier which one to rebuild, so the two
    // choices must stay in step.
    if (!legacy) {
        message.assign(crypto_generichash_BYTES_MAX, 0);
        crypto_generichash(message.data(), message.size(),
                           reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           nullptr, 0);
    }
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, message.data(), message.size(), secret_.data());
    std::vector<unsigned char> line = {'E', static_cast<unsigned char>(legacy ? 'd' : 'D')};
    line.insert(line.end(), id_.begin(), id_.end());
    line.insert(line.end(), signature, signature + sizeof signature);
    // The second signature covers the first one followed by the trusted comment, so neither can be
    // exchanged without breaking it. The untrusted comment is covered by no signature.
    std::vector<unsigned char> bound(signature, signature + sizeof signature);
    bound.insert(bound.end(), trustedComment.begin(), trustedComment.end());
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, bound.data(), bound.size(), secret_.data());
    return "untrusted comment: signature from minisign secret key\n" + base64(line) +
           "\ntrusted comment: " + std::string(trustedComment) + "\n" +
           base64(std::vector<unsigned char>(global, global + sizeof global)) + "\n";
}

}  // namespace tervalis::tools
