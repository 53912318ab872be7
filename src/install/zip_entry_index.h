#pragma once

#include <cstdint>
#include <vector>

#include "install/zip_records.h"

namespace tervalis {

// What one entry is and where its bytes lie, as its central directory record
// and local header say.
struct EntryLocation {
    ZipRecord record;
    // False when the local header cannot be read: the entry then fails when
    // its turn comes, and takes no part in the checks made beforehand.
    bool located = false;
    std::uint64_t dataOffset = 0;
    // From the local header's extended time-stamp field.
    ExtendedTimes times;
};

// Every entry in archive order, up to the first whose central directory
// record cannot be read (the archive fails when that entry's turn comes).
std::vector<EntryLocation> locateEntries(ZipFile& file, const ZipDirectory& directory);

}  // namespace tervalis
