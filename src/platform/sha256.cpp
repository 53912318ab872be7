/*
 * Writes a digest as hexadecimal text, the high half of each byte first: 0x3a becomes "3a".
 */
#include "platform/sha256.h"

namespace tervalis::platform {

std::string sha256Text(const std::array<std::uint8_t, 32>& digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (std::uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0f];
    }
    return text;
}

}  // namespace tervalis::platform
