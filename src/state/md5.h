#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tervalis {

// MD5 as RFC 1321 defines it.
class Md5 {
  public:
    Md5();
    void update(const void* data, std::size_t size);
    std::array<std::uint8_t, 16> finish();

  private:
    // Runs the compression function over whole 64-byte blocks.
    void transformBlocks(const std::uint8_t* data, std::size_t blocks);

    std::array<std::uint32_t, 4> state_;
    std::uint64_t length_ = 0;
    std::array<std::uint8_t, 64> buffer_{};
};

// 32 lowercase hexadecimal digits.
std::string md5Text(const std::array<std::uint8_t, 16>& digest);
// Digest text of a file's bytes; nothing when the file cannot be opened.
std::optional<std::string> md5OfFile(const std::string& path);
// Digest text of what the stream holds from its start to its end; nothing when
// it cannot be read.
std::optional<std::string> md5OfStream(std::FILE* file);
// True when the file's digest text equals `expected` exactly (case-sensitive).
bool md5Matches(const std::string& path, const std::string& expected);

}  // namespace tervalis
