#include "install/zip_entry_index.h"

#include <algorithm>

namespace tervalis {

namespace {

// Fixed part of a local file header, before its name and extra field.
constexpr std::uint64_t kLocalHeaderSize = 30;

}  // namespace

std::vector<EntryLocation> locateEntries(unzFile zip) {
    std::vector<EntryLocation> entries;
    for (int moved = unzGoToFirstFile(zip); moved == UNZ_OK; moved = unzGoToNextFile(zip)) {
        EntryLocation entry;
        if (unzGetCurrentFileInfo64(zip, &entry.info, nullptr, 0, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            break;
        }
        // Opened raw, the entry gives where its data starts and its extra field's length.
        if (unzOpenCurrentFile2(zip, nullptr, nullptr, 1) == UNZ_OK) {
            entry.located = true;
            entry.dataOffset = unzGetCurrentFileZStreamPos64(zip);
            const int extra = unzGetLocalExtrafield(zip, nullptr, 0);
            unzCloseCurrentFile(zip);
            const std::uint64_t header = kLocalHeaderSize + entry.info.size_filename +
                                         static_cast<std::uint64_t>(std::max(extra, 0));
            entry.headerOffset = entry.dataOffset >= header ? entry.dataOffset - header : 0;
        }
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace tervalis
