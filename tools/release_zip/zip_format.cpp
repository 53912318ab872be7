/*
 * Converts between Unix time and the packed date and time fields of ZIP headers, and formats those
 * for messages.
 */
#include "zip_format.h"

#include <cstdio>
#include <ctime>

namespace tervalis::tools {

DosTime dosTime(std::int64_t unixTime) {
    const std::time_t seconds = static_cast<std::time_t>(unixTime);
    std::tm utc{};
    // tm_year counts from 1900, so 80 is 1980.
    if (gmtime_r(&seconds, &utc) == nullptr || utc.tm_year < 80) {
        return {0, (1 << 5) | 1};
    }
    // The year has seven bits, so later times are held at the last moment of 2107.
    if (utc.tm_year > 80 + 127) {
        return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
    }
    // 10:30:45 packs to 21462 and reads back as 10:30:44.
    return {static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2)),
            static_cast<std::uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) |
                                       utc.tm_mday)};
}

std::string dosTimeText(DosTime time) {
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (time.date >> 9),
                  (time.date >> 5) & 0xf, time.date & 0x1f, time.time >> 11,
                  (time.time >> 5) & 0x3f, (time.time & 0x1f) * 2);
    return text;
}

}  // namespace tervalis::tools
