/*
 * Reads a file in blocks through openForReading and returns its bytes only if it was read whole
 * and fits the limit.
 */
#include <cstdio>

#include "platform/platform.h"

namespace tervalis::platform {

std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes) {
    ReadFailure failure{};
    return readWholeFile(path, maxBytes, failure);
}

std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes,
                                         ReadFailure& failure) {
    // Presumed until TooLarge replaces it; it stays set on success too, so it means something only
    // with nullopt.
    failure = ReadFailure::CannotRead;
    std::FILE* file = openForReading(path);
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string text;
    char block[65536];
    bool fits = true;
    for (std::size_t got = 0; fits && (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        // Exactly maxBytes still fits; with 100000, a second full block makes 131072 and ends the
        // loop unappended.
        fits = text.size() + got <= maxBytes;
        if (fits) {
            text.append(block, got);
        }
    }
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (!fits) {
        failure = ReadFailure::TooLarge;
    }
    if (!fits || readError) {
        return std::nullopt;
    }
    return text;
}

}  // namespace tervalis::platform
