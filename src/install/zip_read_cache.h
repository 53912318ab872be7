#pragma once

#include <minizip/ioapi.h>

namespace tervalis {

// File functions for minizip that serve its small reads from memory. minizip
// reads every header a field at a time and seeks before each one; through
// plain stdio that is one or two system calls per field. Two windows of the
// archive are kept, because the walk through the central directory and the
// local headers it points to alternate. Large reads go straight to the file.
zlib_filefunc64_def cachedArchiveReading();

}  // namespace tervalis
