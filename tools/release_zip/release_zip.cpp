#include "release_zip.h"

#include <zlib.h>

#include <ctime>
#include <limits>

namespace tervalis::tools {
namespace {

constexpr std::uint16_t kUtf8Names = 0x0800;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// Made by a Unix system, ZIP 3.0, so that readers take the permissions from the
// upper half of the external attributes.
constexpr std::uint16_t kMadeBy = (3 << 8) | 30;
constexpr std::uint16_t kNeeded = 20;
constexpr std::uint32_t kRegularFile0644 = 0100644u << 16;

void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

struct DosTime {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

// DOS times count from 1980 in two-second steps; earlier times take its first moment.
DosTime dosTime(std::int64_t unixTime) {
    const std::time_t seconds = static_cast<std::time_t>(unixTime);
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr || utc.tm_year < 80) {
        return {0, (1 << 5) | 1};
    }
    if (utc.tm_year > 80 + 127) {
        return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
    }
    return {static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2)),
            static_cast<std::uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) |
                                       utc.tm_mday)};
}

// Raw deflate at the highest level: the same input gives the same bytes.
std::optional<std::string> deflateRaw(const std::string& data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return std::nullopt;
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

struct Header {
    std::uint16_t method = kStored;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

// The fields that the local header and the central directory share, from the
// version needed to the extra field's length.
void putCommon(std::string& out, const Header& header, const DosTime& time,
               const std::string& name) {
    put16(out, kNeeded);
    put16(out, kUtf8Names);
    put16(out, header.method);
    put16(out, time.time);
    put16(out, time.date);
    put32(out, header.crc);
    put32(out, header.compressedSize);
    put32(out, header.size);
    put16(out, static_cast<std::uint32_t>(name.size()));
    put16(out, 0);
}

}  // namespace

std::optional<std::string> buildReleaseZip(const std::vector<ReleaseEntry>& entries,
                                           std::int64_t unixTime) {
    constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();
    if (entries.size() > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    const DosTime time = dosTime(unixTime);
    std::string archive;
    std::string directory;
    for (const ReleaseEntry& entry : entries) {
        if (entry.data.size() >= kLimit || entry.name.size() > 0xffff ||
            entry.data.size() > std::numeric_limits<uInt>::max()) {
            return std::nullopt;
        }
        const auto deflated = deflateRaw(entry.data);
        if (!deflated) {
            return std::nullopt;
        }
        const bool store = deflated->size() >= entry.data.size();
        const std::string& body = store ? entry.data : *deflated;
        Header header;
        header.method = store ? kStored : kDeflated;
        header.crc =
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                             static_cast<uInt>(entry.data.size())));
        header.compressedSize = static_cast<std::uint32_t>(body.size());
        header.size = static_cast<std::uint32_t>(entry.data.size());
        header.offset = static_cast<std::uint32_t>(archive.size());

        put32(archive, 0x04034b50);
        putCommon(archive, header, time, entry.name);
        archive += entry.name;
        archive += body;

        put32(directory, 0x02014b50);
        put16(directory, kMadeBy);
        putCommon(directory, header, time, entry.name);
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, kRegularFile0644);
        put32(directory, header.offset);
        directory += entry.name;
        if (archive.size() + directory.size() >= kLimit) {
            return std::nullopt;
        }
    }
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

}  // namespace tervalis::tools
