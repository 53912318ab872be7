#pragma once

#include <cstdint>

#include "install/zip_records.h"

namespace tervalis {

inline constexpr std::uint32_t kDirectoryAttribute = 0x10;

// An entry's attributes as a file takes them (read-only, hidden, system,
// directory, archive), from the DOS bits or from the Unix mode by the host
// that made the archive; a name ending in a slash marks a folder too.
std::uint32_t entryAttributes(const ZipRecord& record);

// The extraction makes a folder for this entry and writes no file.
bool isFolderEntry(const ZipRecord& record);

}  // namespace tervalis
