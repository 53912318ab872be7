#pragma once

#include <string>
#include <vector>

#include "install/zip_entry_index.h"
#include "install/zip_extract.h"

namespace tervalis {

// Judges the entries of an archive before anything is written. False when
// entries' data overlap (many entries sharing one compressed stream), or when
// the entries' declared sizes together pass the ceiling or the free space of
// the file system that holds `root`.
bool archiveFitsLimits(const std::vector<EntryLocation>& entries, const std::string& root,
                       const ExtractLimits& limits);

}  // namespace tervalis
