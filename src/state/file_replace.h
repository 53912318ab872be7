#pragma once

#include <string>

namespace tervalis {

// Writes `data` as the whole of `path` through `temporary`: a crash or a full
// disk while writing leaves the old file intact, since the new one only takes
// its name once it is complete. A file that may not be written is refused, as
// a rename would replace it anyway.
bool replaceFile(const std::string& path, const std::string& temporary, const std::string& data);

}  // namespace tervalis
