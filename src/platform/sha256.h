#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tervalis::platform {

// SHA-256 as FIPS 180-4 defines it, taken by the system's own library so that
// the processor's SHA instructions do the work where it has them: libcrypto's
// EVP interface on Linux, CNG's streaming hash on Windows. The constructor
// throws std::runtime_error when the library cannot set up the hash; `update`
// never throws (a hashing thread calls it), and a failure there makes
// `finish` throw.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t size);
    // Call once.
    std::array<std::uint8_t, 32> finish();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// 64 lowercase hexadecimal digits.
std::string sha256Text(const std::array<std::uint8_t, 32>& digest);

}  // namespace tervalis::platform
