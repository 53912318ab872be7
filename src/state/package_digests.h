#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tervalis {

// A file's digests and the identity of the file those bytes came from, all
// taken through one open stream.
struct DigestedFile {
    std::string md5;
    // Empty unless asked for.
    std::string sha256;
    platform::FileIdentity identity;
};
// The MD5, taken as the stream is read, or with `sha256` both digests, each
// on a thread of its own while this one reads. Nothing when the stream cannot
// be read, or its file changed while it was. Throws what DigestPipe throws
// when its threads or its SHA-256 cannot start.
std::optional<DigestedFile> digestOpenFile(std::FILE* file, bool sha256);

}  // namespace tervalis
