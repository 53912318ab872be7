#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tervalis {

// The CRC-32 (as ZIP archives record it) of a regular file's bytes; nothing
// when it cannot be read whole.
std::optional<std::uint32_t> crc32OfFile(const std::string& path);

}  // namespace tervalis
