#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "state/release.h"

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

// How a package's digests compare with what its release row names: the MD5,
// then the SHA-256 where the row names one. Texts compare exactly.
enum class DigestCheck { Match, WrongMd5, WrongSha256 };
DigestCheck checkDigests(const std::string& md5, const std::string& sha256,
                         const ReleaseRow& named);

// True when the file holds the package the row names, by both digests.
bool packageMatches(const std::string& path, const ReleaseRow& named);

}  // namespace tervalis
