#include "minisign_signer.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

#include "remote/minisign.h"

namespace tervalis::tools {

namespace {

void startSodium() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot start");
    }
}

std::string base64(const std::vector<unsigned char>& bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);
    return text;
}

}  // namespace

Signer::Signer() {
    startSodium();
    crypto_sign_keypair(public_.data(), secret_.data());
    randombytes_buf(id_.data(), id_.size());
}

std::string Signer::publicKeyText() const {
    std::vector<unsigned char> bytes = {'E', 'd'};
    bytes.insert(bytes.end(), id_.begin(), id_.end());
    bytes.insert(bytes.end(), public_.begin(), public_.end());
    return "untrusted comment: minisign public key " + keyIdText(id_) + "\n" + base64(bytes) + "\n";
}

std::string Signer::sign(std::string_view data, std::string_view trustedComment,
                         bool legacy) const {
    std::vector<unsigned char> message(data.begin(), data.end());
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
    std::vector<unsigned char> bound(signature, signature + sizeof signature);
    bound.insert(bound.end(), trustedComment.begin(), trustedComment.end());
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, bound.data(), bound.size(), secret_.data());
    return "untrusted comment: signature from minisign secret key\n" + base64(line) +
           "\ntrusted comment: " + std::string(trustedComment) + "\n" +
           base64(std::vector<unsigned char>(global, global + sizeof global)) + "\n";
}

}  // namespace tervalis::tools
