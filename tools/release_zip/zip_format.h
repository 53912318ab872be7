#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tervalis::tools {

// The fixed parts of every release zip, the same for the writer and the check.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::uint16_t kUtf8Names = 0x0800;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// Made by a Unix system, ZIP 3.0, so that readers take the permissions from the
// upper half of the external attributes.
constexpr std::uint16_t kMadeBy = (3 << 8) | 30;
constexpr std::uint16_t kNeeded = 20;
constexpr std::uint32_t kRegularFile0644 = 0100644u << 16;

struct DosTime {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

// DOS times count from 1980 in two-second steps; earlier times take its first moment.
DosTime dosTime(std::int64_t unixTime);

// "YYYY-MM-DD HH:MM:SS", for messages.
std::string dosTimeText(DosTime time);

}  // namespace tervalis::tools
