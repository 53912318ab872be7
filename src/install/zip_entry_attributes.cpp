/*
 * Translates a ZIP record's external attributes into file attributes, and derives the folder test
 * from the same result so the two cannot disagree.
 */
#include "install/zip_entry_attributes.h"

#include "platform/platform.h"

namespace tervalis {

std::uint32_t entryAttributes(const ZipRecord& record) {
    const unsigned host = static_cast<unsigned>(record.versionMadeBy >> 8) & 0xff;
    const std::uint32_t external = record.externalAttributes;
    std::uint32_t attributes = platform::kArchive;
    // For these hosts the low bits are used directly, replacing the archive default set above.
    if (host == 0 || host == 7 || host == 11 || host == 14) {
        attributes = external & (platform::kReadOnly | platform::kHidden | platform::kSystem |
                                 kDirectoryAttribute | platform::kArchive);
    } else {
        // The Unix mode sits in the upper 16 bits: 0x800000 is owner write (0200), 0x40000000 the
        // directory type (040000).
        if ((external & 0x800000u) == 0) {
            attributes |= platform::kReadOnly;
        }
        if ((external & 0x40000000u) != 0) {
            attributes |= kDirectoryAttribute;
        }
    }
    const std::string& name = record.name;
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
        attributes |= kDirectoryAttribute;
    }
    return attributes;
}

bool isFolderEntry(const ZipRecord& record) {
    return (entryAttributes(record) & kDirectoryAttribute) != 0;
}

}  // namespace tervalis
