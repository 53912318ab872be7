/*
 * Finds a ZIP archive's central directory, decodes its records one at a time and reads the local
 * headers they point to. A ZipFile goes first to findDirectory, whose result drives a
 * ZipRecordWalk; each record's header offset then leads readLocalHeader to the entry's data, and
 * the extra bytes found there feed extendedTimes. Reads share the ZipFile's single window, so
 * small neighbouring reads cost one trip to the file. Offsets stored in the archive are shifted by
 * the directory's prefix, the count of bytes placed ahead of the archive proper. Malformed input
 * gives an empty result or false, not an exception.
 */
#include "install/zip_records.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstring>

namespace tervalis {

namespace {

// Also the threshold in ZipFile::read: a request this large or larger bypasses the window.
constexpr std::size_t kWindowBytes = 64 * 1024;
// A block of the central directory, and room for the largest record beside it.
constexpr std::size_t kDirectoryBlock = 64 * 1024;
// The fixed 46 bytes plus name, extra field and comment, whose lengths are 16-bit each: 196651
// bytes at most.
constexpr std::size_t kLargestRecord = 46 + 3 * 0xffff;

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kRecordSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kZip64EndBytes = 56;
constexpr std::size_t kLocatorBytes = 20;
constexpr std::size_t kRecordBytes = 46;
constexpr std::size_t kLocalBytes = 30;
constexpr std::uint16_t kZip64Tag = 0x0001;
constexpr std::uint16_t kExtendedTimestampTag = 0x5455;
constexpr std::uint16_t kDataDescriptorFlag = 0x8;
constexpr std::uint32_t kDeferred32 = 0xffffffffu;

// Starts from the highest byte, so the result depends on neither the host's byte order nor
// alignment: 50 4b 05 06 becomes 0x06054b50.
std::uint64_t little(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

std::uint16_t little16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(little(bytes, 2));
}

std::uint32_t little32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(little(bytes, 4));
}

struct EndValues {
    std::uint64_t entries;
    std::uint64_t size;
    std::uint64_t offset;
    // Where the central directory must end: where this record begins.
    std::uint64_t directoryEnd;
};

// The zip64 end record the locator before the end record points to. With a
// prefix the locator's offset is off by it; the record then lies just before
// the locator, the size it has without extensible data.
std::optional<EndValues> zip64End(ZipFile& file, std::uint64_t locator) {
    // The locator has to name disk 0 and at most one disk in total, since split archives are not
    // read.
    unsigned char bytes[kLocatorBytes];
    if (!file.read(locator, bytes, sizeof bytes) || little32(bytes) != kZip64LocatorSignature ||
        little32(bytes + 4) != 0 || little32(bytes + 16) > 1) {
        return std::nullopt;
    }
    // The place just before the locator is tried first, as it holds whatever the prefix; the
    // recorded offset serves a record with extensible data, which begins earlier.
    std::vector<std::uint64_t> candidates;
    if (locator >= kZip64EndBytes) {
        candidates.push_back(locator - kZip64EndBytes);
    }
    candidates.push_back(little(bytes + 8, 8));
    for (const std::uint64_t at : candidates) {
        unsigned char record[kZip64EndBytes];
        // The order matters: once at < locator is known, the subtraction cannot wrap, and the
        // record must end at or before the locator.
        if (at >= locator || locator - at < kZip64EndBytes ||
            !file.read(at, record, sizeof record) || little32(record) != kZip64EndSignature) {
            continue;
        }
        // Both disk numbers must be 0 and the count on this disk must equal the total. A record
        // with the right signature that breaks this ends the search; the other candidate is not
        // tried.
        const std::uint64_t entries = little(record + 32, 8);
        if (little32(record + 16) != 0 || little32(record + 20) != 0 ||
            little(record + 24, 8) != entries) {
            return std::nullopt;
        }
        return EndValues{entries, little(record + 40, 8), little(record + 48, 8), at};
    }
    return std::nullopt;
}

}  // namespace

// Identity and size come from the open handle, not from the path. Without an identity the handle
// is closed and left null, which makes every later read fail.
ZipFile::ZipFile(const std::string& path) : file_(platform::openForReading(path)) {
    identity_ = file_ == nullptr ? std::nullopt : platform::fileIdentity(file_);
    if (!identity_) {
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        return;
    }
    size_ = identity_->size;
}

ZipFile::~ZipFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

// Fills `out` completely or returns false. Comparing count with size_ - offset, after offset
// itself is checked, avoids the overflow that offset + count could have.
bool ZipFile::read(std::uint64_t offset, unsigned char* out, std::size_t count) {
    if (file_ == nullptr || offset > size_ || count > size_ - offset) {
        return false;
    }
    // An empty read succeeds here, before memcpy could be handed the null data pointer of an empty
    // vector.
    if (count == 0) {
        return true;
    }
    if (offset >= windowStart_ && offset - windowStart_ <= windowSize_ &&
        count <= windowSize_ - (offset - windowStart_)) {
        std::memcpy(out, window_.data() + (offset - windowStart_), count);
        return true;
    }
    // A large read leaves the window as it is, so the small reads around it can still be served
    // from memory.
    if (count >= kWindowBytes) {
        return readThrough(offset, out, count);
    }
    window_.resize(kWindowBytes);
    windowStart_ = offset;
    // Near the end of the file the window is shorter than its buffer. It still covers the request,
    // which is below kWindowBytes and was checked against the bytes left.
    windowSize_ = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size_ - offset));
    if (!readThrough(offset, window_.data(), windowSize_)) {
        // The buffer may be partly overwritten by now; an empty window keeps later reads from
        // being served those bytes.
        windowSize_ = 0;
        return false;
    }
    std::memcpy(out, window_.data(), count);
    return true;
}

// A short read counts as a failure, so callers never see partly filled bytes as success.
bool ZipFile::readThrough(std::uint64_t offset, unsigned char* out, std::size_t count) {
    return platform::seekTo(file_, offset) && std::fread(out, 1, count, file_) == count;
}

std::optional<ZipDirectory> findDirectory(ZipFile& file) {
    if (!file.isOpen() || file.size() < kEndBytes) {
        return std::nullopt;
    }
    // The end record is 22 bytes and its comment at most 65535, so it is looked for in the last
    // 65557 bytes, or in the whole of a smaller file.
    const std::uint64_t tailStart =
        file.size() - std::min<std::uint64_t>(file.size(), kEndBytes + 0xffff);
    std::vector<unsigned char> tail(static_cast<std::size_t>(file.size() - tailStart));
    if (!file.read(tailStart, tail.data(), tail.size())) {
        return std::nullopt;
    }
    // The last signature whose comment fits in the file: a comment may hold the
    // signature's bytes, and bytes may follow the comment.
    std::optional<std::size_t> found;
    // Tests run from the last place where 22 bytes still fit down to 0. With a 22-byte tail, `at`
    // starts at 1 and the decrement makes the only test at 0.
    for (std::size_t at = tail.size() - kEndBytes + 1; at-- > 0;) {
        if (little32(&tail[at]) == kEndSignature &&
            at + kEndBytes + little16(&tail[at + 20]) <= tail.size()) {
            found = at;
            break;
        }
    }
    if (!found) {
        return std::nullopt;
    }
    const unsigned char* end = &tail[*found];
    const std::uint64_t endAt = tailStart + *found;
    unsigned char signature[4];
    // The locator, when there is one, sits directly before the end record; its signature alone
    // decides which record supplies the numbers.
    const bool hasLocator = endAt >= kLocatorBytes &&
                            file.read(endAt - kLocatorBytes, signature, sizeof signature) &&
                            little32(signature) == kZip64LocatorSignature;
    EndValues values{little16(end + 10), little32(end + 12), little32(end + 16), endAt};
    if (hasLocator) {
        // The zip64 record holds the numbers: the classic record's may be
        // anything, as some writers leave them, and are not read.
        const auto zip64 = zip64End(file, endAt - kLocatorBytes);
        if (!zip64) {
            return std::nullopt;
        }
        values = *zip64;
    } else if (little16(end + 4) != 0 || little16(end + 6) != 0 ||
               little16(end + 8) != little16(end + 10)) {
        return std::nullopt;
    }
    // Keeps the subtraction that yields the start from wrapping below zero.
    if (values.size > values.directoryEnd) {
        return std::nullopt;
    }
    ZipDirectory directory;
    directory.entries = values.entries;
    directory.size = values.size;
    // The start is counted back from the end, not taken from the recorded offset. With the end
    // record at 6000, a size of 1000 and a recorded offset of 4500, the start is 5000 and the
    // prefix 500.
    directory.start = values.directoryEnd - values.size;
    // A recorded offset beyond the real start would make the prefix negative. Each record takes at
    // least 46 bytes, so a 1000-byte directory can hold 21 entries and a claim of 22 is refused.
    if (directory.start < values.offset || values.entries > values.size / kRecordBytes) {
        return std::nullopt;
    }
    directory.prefix = directory.start - values.offset;
    return directory;
}

// Walks blocks of a 2-byte tag, a 2-byte length and that many bytes, and copies the data of the
// first block with the tag. A length that overruns the field ends the search with nothing.
std::optional<std::vector<unsigned char>> extraField(const unsigned char* extra, std::size_t size,
                                                     std::uint16_t tag) {
    for (std::size_t at = 0; at + 4 <= size;) {
        const std::size_t length = little16(extra + at + 2);
        if (length > size - at - 4) {
            return std::nullopt;
        }
        if (little16(extra + at) == tag) {
            return std::vector<unsigned char>(extra + at + 4, extra + at + 4 + length);
        }
        at += 4 + length;
    }
    return std::nullopt;
}

// Returns the record's full length, which is how far the caller must advance, or 0 when the bytes
// are too few or malformed. After a 0, `record` may be partly filled and must not be used.
std::size_t parseRecord(const unsigned char* bytes, std::size_t available, std::uint64_t prefix,
                        ZipRecord& record) {
    if (available < kRecordBytes || little32(bytes) != kRecordSignature) {
        return 0;
    }
    const std::size_t nameLength = little16(bytes + 28);
    const std::size_t extraLength = little16(bytes + 30);
    const std::size_t whole = kRecordBytes + nameLength + extraLength + little16(bytes + 32);
    if (available < whole) {
        return 0;
    }
    record.versionMadeBy = little16(bytes + 4);
    record.flags = little16(bytes + 8);
    record.method = little16(bytes + 10);
    record.dosTime = little16(bytes + 12);
    record.dosDate = little16(bytes + 14);
    record.crc = little32(bytes + 16);
    record.compressedSize = little32(bytes + 20);
    record.uncompressedSize = little32(bytes + 24);
    record.externalAttributes = little32(bytes + 38);
    std::uint64_t offset = little32(bytes + 42);
    record.name.assign(reinterpret_cast<const char*>(bytes + kRecordBytes), nameLength);
    // The zip64 field holds, in this order, only the values whose 32-bit
    // fields are all ones; the disk number after them is not used.
    std::uint64_t* deferred[3] = {&record.uncompressedSize, &record.compressedSize, &offset};
    // If only the offset is all ones, it takes the first 8 bytes of the zip64 field; if the
    // uncompressed size is too, that takes bytes 0 to 7 and the offset 8 to 15.
    if (std::any_of(std::begin(deferred), std::end(deferred),
                    [](const std::uint64_t* value) { return *value == kDeferred32; })) {
        const auto zip64 = extraField(bytes + kRecordBytes + nameLength, extraLength, kZip64Tag);
        std::size_t cursor = 0;
        for (std::uint64_t* value : deferred) {
            if (*value != kDeferred32) {
                continue;
            }
            // A deferred value that the zip64 field does not supply makes the whole record
            // unreadable.
            if (!zip64 || cursor + 8 > zip64->size()) {
                return 0;
            }
            *value = little(zip64->data() + cursor, 8);
            cursor += 8;
        }
    }
    if (offset > UINT64_MAX - prefix) {
        return 0;
    }
    // From here on the offset counts from the start of the file, so readLocalHeader uses it
    // without the prefix.
    record.headerOffset = offset + prefix;
    return whole;
}

ZipRecordWalk::ZipRecordWalk(ZipFile& file, const ZipDirectory& directory)
    : file_(file), directory_(directory), left_(directory.entries) {}

// Ends after the number of entries the directory declares. A failure is final: later calls return
// nothing, because the start of the following record is unknown.
std::optional<ZipRecord> ZipRecordWalk::next() {
    if (failed_ || left_ == 0) {
        return std::nullopt;
    }
    ZipRecord record;
    std::size_t taken = 0;
    // A record is read from what the buffer holds; when that is too short for
    // it, more of the directory comes in, as much as the record can need.
    if (fill(kRecordBytes)) {
        taken = parseRecord(&buffer_[begin_], end_ - begin_, directory_.prefix, record);
        if (taken == 0) {
            // The fixed part is known to be in the buffer, so its three lengths can be read even
            // though the parse failed.
            const std::size_t whole = kRecordBytes + little16(&buffer_[begin_ + 28]) +
                                      little16(&buffer_[begin_ + 30]) +
                                      little16(&buffer_[begin_ + 32]);
            // When the whole record was already there, the parse failed for another reason and
            // more bytes would not help.
            if (end_ - begin_ < whole && fill(whole)) {
                taken = parseRecord(&buffer_[begin_], end_ - begin_, directory_.prefix, record);
            }
        }
    }
    if (taken == 0) {
        failed_ = true;
        return std::nullopt;
    }
    begin_ += taken;
    --left_;
    return record;
}

// Makes the buffer hold at least `need` bytes from `begin_` on, read from
// the directory and no further; false when the directory ends before.
bool ZipRecordWalk::fill(std::size_t need) {
    if (end_ - begin_ >= need) {
        return true;
    }
    if (buffer_.empty()) {
        // This size always suffices: fewer than `need` bytes are kept, `need` is at most
        // kLargestRecord, and a refill adds one block or just what is lacking.
        buffer_.resize(kDirectoryBlock + kLargestRecord);
    }
    // Unread bytes move to the front, and the ranges may overlap, hence memmove. end_ must be
    // lowered before begin_ is cleared, since it is lowered by begin_.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    const std::uint64_t rest = directory_.size - consumed_;
    const auto want = static_cast<std::size_t>(
        std::min<std::uint64_t>(rest, std::max(need - end_, kDirectoryBlock)));
    // `want` falls short of the need only when the directory has too few bytes left; consumed_ and
    // end_ advance only after a complete read.
    if (want < need - end_ || !file_.read(directory_.start + consumed_, &buffer_[end_], want)) {
        return false;
    }
    consumed_ += want;
    end_ += want;
    return true;
}

// The data's position has to come from here, because the local extra field has a length of its own
// that can differ from the central one.
std::optional<LocalHeader> readLocalHeader(ZipFile& file, const ZipRecord& record) {
    unsigned char bytes[kLocalBytes];
    if (!file.read(record.headerOffset, bytes, sizeof bytes) ||
        little32(bytes) != kLocalSignature) {
        return std::nullopt;
    }
    const std::uint16_t flags = little16(bytes + 6);
    // A set descriptor flag means the real values follow the data, and all ones means they are in
    // the zip64 field; in both cases the central record's values stand and nothing is compared.
    const auto agrees = [&](std::uint32_t local, std::uint64_t central) {
        return (flags & kDataDescriptorFlag) != 0 || local == kDeferred32 || local == central;
    };
    const std::size_t nameLength = little16(bytes + 26);
    if (nameLength != record.name.size() || little16(bytes + 8) != record.method ||
        !agrees(little32(bytes + 14), record.crc) ||
        !agrees(little32(bytes + 18), record.compressedSize) ||
        !agrees(little32(bytes + 22), record.uncompressedSize)) {
        return std::nullopt;
    }
    LocalHeader header;
    header.extra.resize(little16(bytes + 28));
    const std::uint64_t extraAt = record.headerOffset + kLocalBytes + nameLength;
    if (!file.read(extraAt, header.extra.data(), header.extra.size())) {
        return std::nullopt;
    }
    // With the header at 1000, a 9-byte name and 28 bytes of extra field, the data begins at 1000
    // + 30 + 9 + 28 = 1067.
    header.dataOffset = extraAt + header.extra.size();
    return header;
}

// The first byte flags which times are present, and they follow packed in the order modified,
// accessed, created. Flags of 5 put modified at bytes 1 to 4 and created at 5 to 8, leaving
// accessed unset.
ExtendedTimes extendedTimes(const std::vector<unsigned char>& extra) {
    ExtendedTimes times;
    const auto field = extraField(extra.data(), extra.size(), kExtendedTimestampTag);
    if (!field || field->empty()) {
        return times;
    }
    const unsigned flags = (*field)[0];
    std::size_t cursor = 1;
    std::optional<std::int32_t>* targets[3] = {&times.modified, &times.accessed, &times.created};
    for (unsigned bit = 0; bit < 3; ++bit) {
        if ((flags & (1u << bit)) == 0) {
            continue;
        }
        // A field cut short keeps the times already read. Values are signed 32-bit seconds, so
        // times before 1970 come out negative.
        if (cursor + 4 > field->size()) {
            break;
        }
        *targets[bit] = static_cast<std::int32_t>(little32(field->data() + cursor));
        cursor += 4;
    }
    return times;
}

}  // namespace tervalis
