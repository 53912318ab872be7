#include "support/zip_builder.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <stdexcept>

namespace tervalis::test {

namespace {

void addEntry(zipFile zip, const ZipEntrySpec& entry) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = static_cast<uInt>(entry.year);
    info.tmz_date.tm_mon = static_cast<uInt>(entry.month);
    info.tmz_date.tm_mday = static_cast<uInt>(entry.day);
    info.tmz_date.tm_hour = static_cast<uInt>(entry.hour);
    info.tmz_date.tm_min = static_cast<uInt>(entry.minute);
    info.tmz_date.tm_sec = static_cast<uInt>(entry.second);
    info.external_fa = entry.externalAttributes;
    const bool raw = entry.wrongCrc;
    const int method = (entry.stored || raw) ? 0 : Z_DEFLATED;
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
        zipCloseFileInZipRaw64(zip, entry.data.size(), crc ^ 0xffffffffu);
    } else {
        zipCloseFileInZip(zip);
    }
}

}  // namespace

void writeZip(const std::string& path, const std::vector<ZipEntrySpec>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    for (const ZipEntrySpec& entry : entries) {
        addEntry(zip, entry);
    }
    zipClose(zip, nullptr);
}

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
    return (0100000u | permissions) << 16;
}

}  // namespace tervalis::test
