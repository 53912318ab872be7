#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tervalis {

// An archive file read at any offset. Small reads come from one window of its
// bytes: the headers they are for mostly lie in order. Larger reads go
// straight to the file. Only a regular file is opened: a pipe or a device
// by the archive's name would never end.
class ZipFile {
  public:
    explicit ZipFile(const std::string& path);
    ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    std::uint64_t size() const { return size_; }
    // The file this handle reads, as it was when opened.
    const std::optional<platform::FileIdentity>& identity() const { return identity_; }
    // The `count` bytes at `offset`; false when the file holds fewer.
    bool read(std::uint64_t offset, unsigned char* out, std::size_t count);

  private:
    bool readThrough(std::uint64_t offset, unsigned char* out, std::size_t count);

    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::optional<platform::FileIdentity> identity_;
    std::vector<unsigned char> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowSize_ = 0;
};

// Where the central directory lies, as the end record (or its zip64
// successor) tells and the file shows.
struct ZipDirectory {
    std::uint64_t entries = 0;
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    // Bytes before the archive that its offsets do not count: a stub or padding
    // put in front of it without its offsets being moved on. The central
    // directory ends where its end record begins, so the difference between
    // where it lies and where the end record says it starts is this prefix.
    std::uint64_t prefix = 0;
};

// The end record, found from the end of the file past any comment, or the
// zip64 end record its locator leads to, whose numbers then count alone;
// nothing when there is none, it spans disks, or its numbers cannot be true
// (a directory that would begin before its stated offset, or more entries
// than its size can hold).
std::optional<ZipDirectory> findDirectory(ZipFile& file);

// One central directory record, with the values of its zip64 extra field in
// place of the 32-bit fields that defer to it.
struct ZipRecord {
    std::uint16_t versionMadeBy = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint32_t externalAttributes = 0;
    // Where its local header lies in the file, the prefix counted.
    std::uint64_t headerOffset = 0;
    std::string name;
};

// Reads a record from `bytes`; the bytes it took, or zero when they hold no
// whole record or it is damaged (a zip64 field it defers to is missing).
std::size_t parseRecord(const unsigned char* bytes, std::size_t available, std::uint64_t prefix,
                        ZipRecord& record);

// The central directory's records in order, read in blocks: memory stays
// within a block and the largest record, whatever the entry count.
class ZipRecordWalk {
  public:
    ZipRecordWalk(ZipFile& file, const ZipDirectory& directory);

    // The next record; nothing after the last one, or at the first that cannot
    // be read whole from within the directory (failed() tells which).
    std::optional<ZipRecord> next();
    bool failed() const { return failed_; }

  private:
    bool fill(std::size_t need);

    ZipFile& file_;
    ZipDirectory directory_;
    std::uint64_t left_ = 0;
    std::uint64_t consumed_ = 0;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool failed_ = false;
};

// What a local header adds to its record: where the entry's data starts, and
// the local extra field (which holds the extended time stamp).
struct LocalHeader {
    std::uint64_t dataOffset = 0;
    std::vector<unsigned char> extra;
};

// The local header the record points to; nothing when there is none there,
// or it disagrees with its record on the name's length, the method, or (with
// no data descriptor after the data) on the CRC or a size it states.
std::optional<LocalHeader> readLocalHeader(ZipFile& file, const ZipRecord& record);

// The data of the first extra field with this tag, or nothing.
std::optional<std::vector<unsigned char>> extraField(const unsigned char* extra, std::size_t size,
                                                     std::uint16_t tag);

// The times an extended time-stamp field (0x5455) gives, each when its flag
// is set and its bytes are there.
struct ExtendedTimes {
    std::optional<std::int32_t> modified;
    std::optional<std::int32_t> accessed;
    std::optional<std::int32_t> created;
};
ExtendedTimes extendedTimes(const std::vector<unsigned char>& extra);

}  // namespace tervalis
