#include "state/file_crc.h"

#include <libdeflate.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace tervalis {

std::optional<std::uint32_t> crc32OfFile(const std::string& path) {
    // A pipe or a device that took the name since it was looked at is never waited on.
    std::FILE* file = platform::openForReading(path);
    if (file == nullptr) {
        return std::nullopt;
    }
    std::vector<unsigned char> block(128 * 1024);
    std::uint32_t crc = 0;
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
        crc = libdeflate_crc32(crc, block.data(), got);
    }
    const bool whole = std::ferror(file) == 0;
    std::fclose(file);
    return whole ? std::optional<std::uint32_t>(crc) : std::nullopt;
}

}  // namespace tervalis
