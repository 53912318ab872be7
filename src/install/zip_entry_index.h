#pragma once

#include <minizip/unzip.h>

#include <cstdint>
#include <vector>

namespace tervalis {

// Where one entry's bytes lie, as its central directory record and local
// header say.
struct EntryLocation {
    unz_file_info64 info{};
    // False when the local header cannot be read: the entry then fails when
    // its turn comes, and takes no part in the checks made beforehand.
    bool located = false;
    std::uint64_t headerOffset = 0;
    std::uint64_t dataOffset = 0;
};

// Every entry in archive order, up to the first whose central directory
// record cannot be read (that entry fails by its own name when its turn comes).
std::vector<EntryLocation> locateEntries(unzFile zip);

}  // namespace tervalis
