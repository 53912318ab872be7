// The record reader on arbitrary archive bytes: whatever the end record, the
// central directory and the local headers claim, every read stays within the
// file, the walk yields no more records than the directory declares (all of
// them unless it failed), and each local header leads to data past itself.

#include <cstddef>
#include <cstdint>
#include <string>

#include "install/zip_records.h"
#include "platform/platform.h"
#include "sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tervalis;
    const std::string archive = fuzz::sandbox() + platform::kSeparator + "archive.zip";
    fuzz::writeBytes(archive, data, size);
    ZipFile file(archive);
    const auto directory = findDirectory(file);
    if (!directory) {
        return 0;
    }
    if (directory->start + directory->size > size || directory->prefix > directory->start) {
        fuzz::fail("the directory lies outside the file");
    }
    ZipRecordWalk walk(file, *directory);
    std::uint64_t walked = 0;
    while (const auto record = walk.next()) {
        ++walked;
        const auto local = readLocalHeader(file, *record);
        if (!local) {
            continue;
        }
        if (local->dataOffset > size ||
            local->dataOffset < record->headerOffset + 30 + record->name.size()) {
            fuzz::fail("a local header leads outside itself or the file");
        }
        extendedTimes(local->extra);
    }
    if (walked > directory->entries || (!walk.failed() && walked != directory->entries)) {
        fuzz::fail("walked " + std::to_string(walked) + " of " +
                   std::to_string(directory->entries) + " records");
    }
    return 0;
}
