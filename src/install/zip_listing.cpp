/*
 * Computes the CRC-32 and size of a file on disk, and gathers the same pair for archive entries
 * from the central directory, without unpacking anything. Listing walks the records through
 * ZipRecordWalk and sanitises each name, and the files-only list is a filter over the full one. A
 * read error or a damaged record yields nothing rather than a partial result.
 */
#include "install/zip_listing.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "install/zip_entry_attributes.h"
#include "install/zip_entry_name.h"
#include "install/zip_records.h"
#include "platform/platform.h"

namespace tervalis {

std::optional<EntryStamp> stampOfFile(const std::string& path) {
    std::FILE* file = platform::openForReading(path);
    if (file == nullptr) {
        return std::nullopt;
    }
    EntryStamp stamp;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<unsigned char> buffer(64 * 1024);
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        crc = crc32(crc, buffer.data(), static_cast<uInt>(got));
        stamp.size += got;
    }
    // fread returns 0 at the end and on an error alike, so the stream is asked which it was before
    // it is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return std::nullopt;
    }
    stamp.crc = static_cast<std::uint32_t>(crc);
    return stamp;
}

std::optional<std::vector<ZipListedEntry>> zipEntries(const std::string& path) {
    ZipFile file(path);
    const auto directory = findDirectory(file);
    if (!directory) {
        return std::nullopt;
    }
    std::vector<ZipListedEntry> entries;
    ZipRecordWalk walk(file, *directory);
    while (const auto record = walk.next()) {
        std::string relative = sanitizeEntryName(record->name);
        std::replace(relative.begin(), relative.end(), '/', '\\');
        const bool folder = isFolderEntry(*record);
        if (folder && !relative.empty() && relative.back() != '\\') {
            relative += '\\';
        }
        // A name that sanitises to nothing stands for the root itself; it is skipped and does not
        // fail the listing.
        if (relative.empty() || relative == "\\") {
            continue;
        }
        entries.push_back(
            {std::move(relative), folder, EntryStamp{record->crc, record->uncompressedSize}});
    }
    // next() returns nothing both after the last record and at a bad one; only failed() tells them
    // apart.
    if (walk.failed()) {
        return std::nullopt;
    }
    return entries;
}

std::optional<std::vector<std::pair<std::string, EntryStamp>>> zipFileEntries(
    const std::string& path) {
    auto listed = zipEntries(path);
    if (!listed) {
        return std::nullopt;
    }
    std::vector<std::pair<std::string, EntryStamp>> files;
    for (ZipListedEntry& entry : *listed) {
        if (!entry.folder) {
            files.emplace_back(std::move(entry.name), entry.stamp);
        }
    }
    return files;
}

}  // namespace tervalis
