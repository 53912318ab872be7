/*
 * Walks the central directory and adds to each record the data offset and times from its local
 * header; entries without a readable header stay in the list, so positions remain entry numbers.
 */
#include "install/zip_entry_index.h"

namespace tervalis {

std::vector<EntryLocation> locateEntries(ZipFile& file, const ZipDirectory& directory) {
    std::vector<EntryLocation> entries;
    ZipRecordWalk walk(file, directory);
    while (auto record = walk.next()) {
        EntryLocation entry;
        entry.record = std::move(*record);
        if (const auto local = readLocalHeader(file, entry.record)) {
            entry.located = true;
            entry.dataOffset = local->dataOffset;
            entry.times = extendedTimes(local->extra);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace tervalis
