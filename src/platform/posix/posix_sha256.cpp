/*
 * Takes a SHA-256 digest through libcrypto's EVP calls: the constructor readies one context, each
 * update feeds it, and finish closes it, throwing too if an earlier update failed.
 */
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/sha256.h"

namespace tervalis::platform {

struct Sha256::Context {
    EVP_MD_CTX* digest = nullptr;
    bool failed = false;
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    context_->digest = EVP_MD_CTX_new();
    if (context_->digest == nullptr ||
        EVP_DigestInit_ex(context_->digest, EVP_sha256(), nullptr) != 1) {
        // The destructor does not run for a constructor that throws, so the digest context is
        // freed here; freeing a null one does nothing.
        EVP_MD_CTX_free(context_->digest);
        throw std::runtime_error("SHA-256: libcrypto cannot set up the digest");
    }
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(context_->digest);
}

void Sha256::update(const void* data, std::size_t size) {
    if (size > 0 && EVP_DigestUpdate(context_->digest, data, size) != 1) {
        context_->failed = true;
    }
}

std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (context_->failed || EVP_DigestFinal_ex(context_->digest, digest.data(), &length) != 1 ||
        length != digest.size()) {
        throw std::runtime_error("SHA-256: libcrypto failed to take the digest");
    }
    return digest;
}

}  // namespace tervalis::platform
