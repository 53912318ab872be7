#pragma once

#include <minizip/unzip.h>

#include <string>

#include "install/zip_extract.h"

namespace tervalis {

// Walks the entries of an open archive before anything is written. False when
// entries' data overlap (many entries sharing one compressed stream), or when
// the entries' declared sizes together pass the ceiling or the free space of
// the file system that holds `root`.
bool archiveFitsLimits(unzFile zip, const std::string& root, const ExtractLimits& limits);

}  // namespace tervalis
