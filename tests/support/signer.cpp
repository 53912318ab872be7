/*
 * Makes a random key pair and signs data with it, giving the key and the signatures as text in
 * minisign's format. The constructor fills the key number and both keys, and the const methods
 * only read them, so the public key text of one object fits all its signatures.
 */
#include "support/signer.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace tervalis::test {

namespace {

std::string base64(const std::vector<unsigned char>& bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a closing NUL, which is dropped here: three bytes need 5 places
    // and leave 4 characters.
    text.resize(text.size() - 1);
    return text;
}

}  // namespace

Signer::Signer() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot start");
    }
    crypto_sign_keypair(public_, secret_);
    randombytes_buf(id_, sizeof id_);
}

std::string Signer::publicKeyText() const {
    std::vector<unsigned char> bytes = {'E', 'd'};
    bytes.insert(bytes.end(), id_, id_ + sizeof id_);
    bytes.insert(bytes.end(), public_, public_ + sizeof public_);
    return "untrusted comment: minisign public key\n" + base64(bytes) + "\n";
}

std::string Signer::sign(const std::string& data, const std::string& trustedComment,
                         bool legacy) const {
    std::vector<unsigned char> message(data.begin(), data.end());
    if (!legacy) {
        // The prehashed form signs the 64-byte hash in place of the data.
        message.assign(crypto_generichash_BYTES_MAX, 0);
        crypto_generichash(message.data(), message.size(),
                           reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           nullptr, 0);
    }
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, message.data(), message.size(), secret_);
    // The second letter tells a reader which form was signed. With the key number and the
    // signature the line is 74 bytes, or 100 characters of base64.
    std::vector<unsigned char> line = {'E', static_cast<unsigned char>(legacy ? 'd' : 'D')};
    line.insert(line.end(), id_, id_ + sizeof id_);
    line.insert(line.end(), signature, signature + sizeof signature);
    // The second signature covers the first and the trusted comment, so a changed comment fails
    // even where the data still fits.
    std::vector<unsigned char> bound(signature, signature + sizeof signature);
    bound.insert(bound.end(), trustedComment.begin(), trustedComment.end());
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, bound.data(), bound.size(), secret_);
    return "untrusted comment: signature from a test key\n" + base64(line) +
           "\ntrusted comment: " + trustedComment + "\n" +
           base64(std::vector<unsigned char>(global, global + sizeof global)) + "\n";
}

}  // namespace tervalis::test
