#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>

#include "platform/sha256.h"

namespace tervalis::platform {

struct Sha256::Context {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool failed = false;
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    // With no buffer of ours, CNG keeps the hash object itself.
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&context_->algorithm, BCRYPT_SHA256_ALGORITHM,
                                                    nullptr, 0))) {
        throw std::runtime_error("SHA-256: CNG has no SHA-256 provider");
    }
    if (!BCRYPT_SUCCESS(
            BCryptCreateHash(context_->algorithm, &context_->hash, nullptr, 0, nullptr, 0, 0))) {
        BCryptCloseAlgorithmProvider(context_->algorithm, 0);
        throw std::runtime_error("SHA-256: CNG cannot create the hash");
    }
}

Sha256::~Sha256() {
    BCryptDestroyHash(context_->hash);
    BCryptCloseAlgorithmProvider(context_->algorithm, 0);
}

void Sha256::update(const void* data, std::size_t size) {
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    // CNG takes at most a ULONG's worth at a time.
    while (size > 0 && !context_->failed) {
        const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        context_->failed = !BCRYPT_SUCCESS(BCryptHashData(context_->hash, bytes, piece, 0));
        bytes += piece;
        size -= piece;
    }
}

std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> digest{};
    if (context_->failed ||
        !BCRYPT_SUCCESS(BCryptFinishHash(context_->hash, digest.data(), digest.size(), 0))) {
        throw std::runtime_error("SHA-256: CNG failed to take the digest");
    }
    return digest;
}

}  // namespace tervalis::platform
