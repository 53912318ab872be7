#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tervalis {

// What tells a file's bytes apart cheaply: the CRC-32 (as ZIP archives record
// it) and the size.
struct EntryStamp {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    bool operator<(const EntryStamp& other) const {
        return std::tie(crc, size) < std::tie(other.crc, other.size);
    }
    bool operator==(const EntryStamp& other) const {
        return crc == other.crc && size == other.size;
    }
};

// The stamp of a file's bytes; nothing when it cannot be read.
std::optional<EntryStamp> stampOfFile(const std::string& path);

// One entry of an archive: its sanitised name relative to the root, with
// backslashes, and a folder's ending in one; a file's stamp.
struct ZipListedEntry {
    std::string name;
    bool folder = false;
    EntryStamp stamp;
};

// Every entry of an archive in archive order, folders too, from the central
// directory alone, read record by record; nothing when it is no readable ZIP
// archive.
std::optional<std::vector<ZipListedEntry>> zipEntries(const std::string& path);

// The file entries alone, with their stamps.
std::optional<std::vector<std::pair<std::string, EntryStamp>>> zipFileEntries(
    const std::string& path);

}  // namespace tervalis
