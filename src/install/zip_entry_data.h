#pragma once

#include <minizip/unzip.h>

#include <cstdio>

namespace tervalis {

// Copies the data of the current entry, opened raw, into `out`, inflating it
// here rather than in minizip so that every way the data can lie is seen: the
// entry fails when it is encrypted or damaged, when it inflates past its
// declared size (writing stops there) or stops short of it, or when its CRC-32
// does not match.
bool copyEntryData(unzFile zip, const unz_file_info64& info, std::FILE* out);

}  // namespace tervalis
