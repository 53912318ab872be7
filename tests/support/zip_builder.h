#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tervalis::test {

inline constexpr int kHostDos = 0;
inline constexpr int kHostUnix = 3;

struct ZipEntrySpec {
    ZipEntrySpec(std::string entryName, std::string entryData = "", int entryHost = kHostDos,
                 std::uint32_t attributes = 0)
        : name(std::move(entryName)),
          data(std::move(entryData)),
          host(entryHost),
          externalAttributes(attributes) {}

    std::string name;
    std::string data;
    int host = kHostDos;
    std::uint32_t externalAttributes = 0;
    // Local date and time stored as the entry's DOS time stamp.
    int year = 2021, month = 5, day = 17, hour = 12, minute = 30, second = 10;
    // Extra field bytes of the local header (e.g. an extended time stamp).
    std::vector<unsigned char> localExtra;
    bool stored = false;
    // Stores the data with a CRC-32 that does not match it.
    bool wrongCrc = false;
};

// Writes a real ZIP archive with minizip.
void writeZip(const std::string& path, const std::vector<ZipEntrySpec>& entries);

// One entry of an archive written byte by byte, for archives whose headers lie.
struct RawZipEntry {
    RawZipEntry(std::string entryName, std::string entryData = "", bool deflate = false)
        : name(std::move(entryName)), data(std::move(entryData)), deflated(deflate) {}

    std::string name;
    std::string data;
    bool deflated = false;
    // What the headers claim instead of the truth.
    std::optional<std::uint32_t> declaredSize;
    std::optional<std::uint32_t> declaredCrc;
    std::optional<std::uint32_t> declaredPackedSize;
    // Bytes after the compressed data, counted in its size.
    std::string trailing;
    // Points at the local header and data of an earlier entry (by index) instead
    // of bringing its own; the names of both must be of the same length.
    std::optional<std::size_t> sharesDataOf;
    // Extra field bytes of the local header (e.g. an extended time stamp).
    std::vector<unsigned char> localExtra;
};

struct RawZipLayout {
    // Bytes before the archive (a self-extracting stub), counted in its
    // offsets as `zip -A` leaves them, or not, as `cat stub a.zip` does.
    std::string prefix;
    bool offsetsCountPrefix = false;
    // Sizes and offsets in zip64 extra fields behind all-ones 32-bit fields,
    // in the local headers too, and a zip64 end record, as `zip -fz` writes
    // even for small archives.
    bool zip64 = false;
};

// The bytes of an archive of such entries.
std::string rawZip(const std::vector<RawZipEntry>& entries, const RawZipLayout& layout = {});

// Extended time-stamp field (0x5455) with the times whose flags are set.
std::vector<unsigned char> extendedTimestamp(std::uint8_t flags, std::int32_t modified,
                                             std::int32_t accessed, std::int32_t created);

// Unix external attributes for a regular file with the given permission bits.
std::uint32_t unixFileAttributes(unsigned permissions);

}  // namespace tervalis::test
