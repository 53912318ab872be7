/*
 * Builds ZIP archives in two ways. writeZip drives minizip through addEntry and gives ordinary
 * archives, apart from a checksum made wrong on request. rawZip puts the header bytes together
 * itself, so that they can disagree with the data. It notes the header fields and offset of each
 * entry while writing the local part, then writes the central directory and the end records from
 * those notes, so both lists must stay in step with the entries.
 */
#include "support/zip_builder.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <stdexcept>

namespace tervalis::test {

namespace {

void addEntry(zipFile zip, const ZipEntrySpec& entry) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = static_cast<uInt>(entry.year);
    // minizip counts months from 0, so the default month 5 is June.
    info.tmz_date.tm_mon = static_cast<uInt>(entry.month);
    info.tmz_date.tm_mday = static_cast<uInt>(entry.day);
    info.tmz_date.tm_hour = static_cast<uInt>(entry.hour);
    info.tmz_date.tm_min = static_cast<uInt>(entry.minute);
    info.tmz_date.tm_sec = static_cast<uInt>(entry.second);
    info.external_fa = entry.externalAttributes;
    // minizip works out the checksum itself unless the entry is raw. A raw entry's bytes go in as
    // they are, so its method has to be 0 for the header to describe them rightly.
    const bool raw = entry.wrongCrc;
    const int method = (entry.stored || raw) ? 0 : Z_DEFLATED;
    // The high byte names the system whose rules the external attributes follow, the low one the
    // format version 2.0. For Unix (3) this gives 0x0314.
    const uLong versionMadeBy = (static_cast<uLong>(entry.host) << 8) | 20;
    if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info,
                                entry.localExtra.empty() ? nullptr : entry.localExtra.data(),
                                static_cast<uInt>(entry.localExtra.size()), nullptr, 0, nullptr,
                                method, method == 0 ? 0 : Z_DEFAULT_COMPRESSION, raw ? 1 : 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                versionMadeBy, 0, 0) != ZIP_OK) {
        throw std::runtime_error("cannot add " + entry.name);
    }
    if (!entry.data.empty() &&
        zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) !=
            ZIP_OK) {
        throw std::runtime_error("cannot write " + entry.name);
    }
    if (raw) {
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                static_cast<uInt>(entry.data.size()));
        // Flipping all the bits gives a value that cannot equal the true checksum, whatever the
        // data.
        zipCloseFileInZipRaw64(zip, entry.data.size(), crc ^ 0xffffffffu);
    } else {
        zipCloseFileInZip(zip);
    }
}

// Lowest byte first, as ZIP wants it: 0x04034b50 in 4 bytes comes out as 50 4b 03 04. Higher bytes
// that do not fit are cut off.
void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

std::string rawDeflate(const std::string& data) {
    z_stream stream{};
    // Negative window bits leave out the zlib header and checksum, which ZIP entries do not have.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // With room for the worst case, a single deflate call with Z_FINISH can take all the input;
    // the string is then cut to what was written.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The fields that local and central headers share, from "version needed" on.
struct HeaderFields {
    std::uint16_t method;
    std::uint32_t crc;
    std::uint32_t compressedSize;
    std::uint32_t size;
};

// In a 32-bit field this says that the real value stands in the zip64 extra field.
constexpr std::uint32_t kAllOnes = 0xffffffffu;

void putSharedFields(std::string& out, const HeaderFields& fields, std::size_t nameLength,
                     std::size_t extraLength, bool zip64) {
    // DOS time keeps seconds halved, so 5 is 12:30:10. DOS months count from 1, so the date below
    // is 17 May, not the June that writeZip gives by default.
    constexpr std::uint16_t kTime = (12 << 11) | (30 << 5) | 5;
    constexpr std::uint16_t kDate = ((2021 - 1980) << 9) | (5 << 5) | 17;
    put(out, zip64 ? 45 : 20, 2);  // version needed
    put(out, 0, 2);                // flags
    put(out, fields.method, 2);
    put(out, kTime, 2);
    put(out, kDate, 2);
    put(out, fields.crc, 4);
    put(out, zip64 ? kAllOnes : fields.compressedSize, 4);
    put(out, zip64 ? kAllOnes : fields.size, 4);
    put(out, nameLength, 2);
    put(out, extraLength, 2);
}

// A zip64 extra field with these values, in the order the format gives them.
std::string zip64Field(const std::vector<std::uint64_t>& values) {
    std::string field;
    put(field, 0x0001, 2);
    // The length leaves out the four bytes of id and length: two values give 16 in a field of 20
    // bytes.
    put(field, 8 * values.size(), 2);
    for (const std::uint64_t value : values) {
        put(field, value, 8);
    }
    return field;
}

}  // namespace

std::string rawZip(const std::vector<RawZipEntry>& entries, const RawZipLayout& layout) {
    std::string out;
    std::vector<HeaderFields> fields;
    std::vector<std::uint64_t> offsets;
    // What the offsets count from: the archive's start, or the file's.
    const std::uint64_t base = layout.offsetsCountPrefix ? 0 : layout.prefix.size();
    out += layout.prefix;
    for (const RawZipEntry& entry : entries) {
        // Adds no bytes, just a second directory entry for the same place. The index must be of an
        // entry already handled; at() throws for a later one.
        if (entry.sharesDataOf) {
            fields.push_back(fields.at(*entry.sharesDataOf));
            offsets.push_back(offsets.at(*entry.sharesDataOf));
            continue;
        }
        const std::string stored =
            (entry.deflated ? rawDeflate(entry.data) : entry.data) + entry.trailing;
        const auto crc =
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                             static_cast<uInt>(entry.data.size())));
        fields.push_back(
            {static_cast<std::uint16_t>(entry.deflated ? Z_DEFLATED : 0),
             entry.declaredCrc.value_or(crc),
             entry.declaredPackedSize.value_or(static_cast<std::uint32_t>(stored.size())),
             entry.declaredSize.value_or(static_cast<std::uint32_t>(entry.data.size()))});
        // Taken before the header is written. With a prefix of 3023 bytes the first entry is at 0
        // when offsets leave the prefix out, and at 3023 when they count it.
        offsets.push_back(out.size() - base);
        std::string extra(entry.localExtra.begin(), entry.localExtra.end());
        if (layout.zip64) {
            extra += zip64Field({fields.back().size, fields.back().compressedSize});
        }
        put(out, 0x04034b50, 4);
        putSharedFields(out, fields.back(), entry.name.size(), extra.size(), layout.zip64);
        out += entry.name;
        out += extra;
        out += stored;
    }
    const std::uint64_t directory = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The central field carries the offset as a third value, which the local one has no use
        // for.
        const std::string extra =
            layout.zip64 ? zip64Field({fields[i].size, fields[i].compressedSize, offsets[i]}) : "";
        put(out, 0x02014b50, 4);
        put(out, 20, 2);  // made by: DOS
        putSharedFields(out, fields[i], entries[i].name.size(), extra.size(), layout.zip64);
        put(out, 0, 2);  // comment length
        put(out, 0, 2);  // disk
        put(out, 0, 2);  // internal attributes
        put(out, 0, 4);  // external attributes
        put(out, layout.zip64 ? kAllOnes : offsets[i], 4);
        out += entries[i].name;
        out += extra;
    }
    const std::uint64_t directorySize = out.size() - directory;
    if (layout.zip64) {
        const std::uint64_t zip64End = out.size();
        put(out, 0x06064b50, 4);
        // The record has 56 bytes; its signature (4) and this length (8) are not counted.
        put(out, 44, 8);  // size of what follows
        put(out, 45, 2);  // made by
        put(out, 45, 2);  // version needed
        put(out, 0, 8);   // disk numbers
        put(out, entries.size(), 8);
        put(out, entries.size(), 8);
        put(out, directorySize, 8);
        put(out, directory - base, 8);
        put(out, 0x07064b50, 4);
        put(out, 0, 4);  // disk of the zip64 end record
        put(out, zip64End - base, 8);
        put(out, 1, 4);  // disks
    } else if (entries.size() > 0xffff) {
        throw std::runtime_error("more entries than an archive without zip64 can hold");
    }
    put(out, 0x06054b50, 4);
    put(out, 0, 4);  // disk numbers
    // All ones send the reader to the zip64 end record, which the locator written just before this
    // one points to.
    put(out, layout.zip64 ? 0xffff : entries.size(), 2);
    put(out, layout.zip64 ? 0xffff : entries.size(), 2);
    put(out, layout.zip64 ? kAllOnes : directorySize, 4);
    put(out, layout.zip64 ? kAllOnes : directory - base, 4);
    put(out, 0, 2);  // comment length
    return out;
}

void writeZip(const std::string& path, const std::vector<ZipEntrySpec>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    for (const ZipEntrySpec& entry : entries) {
        addEntry(zip, entry);
    }
    // The central directory is written here; until then the file is no complete archive.
    zipClose(zip, nullptr);
}

// Only times whose flag bit is set take up room, in the order modified, accessed, created. Flags
// 0x01 give nine bytes: 55 54, the length 5 in two bytes, the flags, and four bytes of time.
std::vector<unsigned char> extendedTimestamp(std::uint8_t flags, std::int32_t modified,
                                             std::int32_t accessed, std::int32_t created) {
    std::vector<unsigned char> data = {flags};
    const std::int32_t values[3] = {modified, accessed, created};
    for (int bit = 0; bit < 3; ++bit) {
        if ((flags & (1u << bit)) == 0) {
            continue;
        }
        const auto value = static_cast<std::uint32_t>(values[bit]);
        for (int i = 0; i < 4; ++i) {
            data.push_back(static_cast<unsigned char>(value >> (8 * i)));
        }
    }
    std::vector<unsigned char> field = {0x55, 0x54, static_cast<unsigned char>(data.size()), 0};
    for (unsigned char byte : data) {
        field.push_back(byte);
    }
    return field;
}

std::uint32_t unixFileAttributes(unsigned permissions) {
    // The Unix mode fills the upper half: 0444 with the regular-file bit is 0x8124, giving
    // 0x81240000.
    return (0100000u | permissions) << 16;
}

}  // namespace tervalis::test
