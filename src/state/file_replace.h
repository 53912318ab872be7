#pragma once

#include <string>

namespace tervalis {

// Written: handed to the system; OnDisk: written through to the disk before
// it takes the name, so that a power cut leaves the old file or the new one,
// never an empty one.
enum class FileDurability { Written, OnDisk };

// Writes `data` as the whole of `path` through `temporary`: a crash or a full
// disk while writing leaves the old file intact, since the new one only takes
// its name once it is complete. A file that may not be written is refused, as
// a rename would replace it anyway.
bool replaceFile(const std::string& path, const std::string& temporary, const std::string& data,
                 FileDurability durability = FileDurability::Written);

}  // namespace tervalis
