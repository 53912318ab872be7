/*
 * Builds a ZIP archive in memory whose bytes depend only on the entries, their order, the given
 * time and the zlib in use. For each entry it appends a local header and the body to the archive,
 * and a matching central record to a separate directory string, which follows the last body along
 * with the end record. Sizes and offsets are plain 32-bit fields, so input that would outgrow them
 * gives no archive at all.
 */
#include "release_zip.h"

#include <zlib.h>

#include <limits>

#include "zip_format.h"

namespace tervalis::tools {
namespace {

// Writes the low byte first on any machine, as ZIP requires; put32 builds on it, so 0x12345678
// comes out as 78 56 34 12.
void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// Raw deflate at the highest level: the same input gives the same bytes.
std::optional<std::string> deflateRaw(const std::string& data) {
    z_stream stream{};
    // Negative window bits leave out zlib's own header and checksum, since ZIP entries hold bare
    // deflate data.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return std::nullopt;
    }
    // deflateBound gives the largest size the result can have, so one call with Z_FINISH is
    // enough; the string is cut to the real length afterwards.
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

// The values that differ between entries, gathered once so that the local header and the central
// record cannot disagree.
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
        // These limits keep the narrowing casts below exact: 32 bits for sizes, 16 for the name's
        // length, and uInt for zlib.
        if (entry.data.size() >= kLimit || entry.name.size() > 0xffff ||
            entry.data.size() > std::numeric_limits<uInt>::max()) {
            return std::nullopt;
        }
        const auto deflated = deflateRaw(entry.data);
        if (!deflated) {
            return std::nullopt;
        }
        // Deflate is used only when it makes the data smaller. An empty file deflates to a few
        // bytes, more than its 0, and so is stored.
        const bool store = deflated->size() >= entry.data.size();
        const std::string& body = store ? entry.data : *deflated;
        Header header;
        header.method = store ? kStored : kDeflated;
        // The checksum covers the original data, even when the deflated form is what gets written.
        header.crc =
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                             static_cast<uInt>(entry.data.size())));
        header.compressedSize = static_cast<std::uint32_t>(body.size());
        header.size = static_cast<std::uint32_t>(entry.data.size());
        // Taken before the local header is appended, so it points at that header; the first entry
        // has offset 0.
        header.offset = static_cast<std::uint32_t>(archive.size());

        put32(archive, kLocalHeader);
        putCommon(archive, header, time, entry.name);
        archive += entry.name;
        archive += body;

        put32(directory, kCentralHeader);
        put16(directory, kMadeBy);
        putCommon(directory, header, time, entry.name);
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, kRegularFile0644);
        put32(directory, header.offset);
        directory += entry.name;
        // Tested after every entry, so the next offset still fits 32 bits.
        if (archive.size() + directory.size() >= kLimit) {
            return std::nullopt;
        }
    }
    // Noted before the directory is appended, since the end record must say where it starts.
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, kEndRecord);
    put16(archive, 0);
    put16(archive, 0);
    // The count is written twice: entries on this disk, then entries in total, which are equal in
    // an archive of one part.
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

}  // namespace tervalis::tools
