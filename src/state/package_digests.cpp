/*
 * Reads a package through one open stream, digests it and compares the texts with a release row.
 * The file's identity is taken before and after the read, and digests are returned only if both
 * agree. packageMatches ties these steps together for a path, while the other two functions serve
 * callers that hold a stream or finished digests.
 */
#include "state/package_digests.h"

#include <utility>
#include <vector>

#include "state/digest_pipe.h"
#include "state/md5.h"

namespace tervalis {

namespace {

// Reads of this size let the digests, not the system calls, set the pace.
constexpr std::size_t kReadSize = 128 * 1024;

std::optional<DigestTexts> digestStream(std::FILE* file, bool sha256) {
    if (!sha256) {
        auto md5 = md5OfStream(file);
        return md5 ? std::optional<DigestTexts>(DigestTexts{std::move(*md5), ""}) : std::nullopt;
    }
    // The caller's stream may stand anywhere, and a digest must cover the file from its first
    // byte.
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        return std::nullopt;
    }
    DigestPipe pipe(true);
    std::vector<char> block(kReadSize);
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
        pipe.update(block.data(), got);
    }
    // fread gives 0 at the end and on an error alike; without this test a partly read file would
    // yield digests.
    if (std::ferror(file) != 0) {
        return std::nullopt;
    }
    return pipe.finish();
}

}  // namespace

std::optional<DigestedFile> digestOpenFile(std::FILE* file, bool sha256) {
    const auto before = platform::fileIdentity(file);
    if (!before) {
        return std::nullopt;
    }
    auto digests = digestStream(file, sha256);
    // Written to while it was read: the digests may be of no version of the file.
    if (!digests || platform::fileIdentity(file) != before) {
        return std::nullopt;
    }
    return DigestedFile{std::move(digests->md5), std::move(digests->sha256), *before};
}

DigestCheck checkDigests(const std::string& md5, const std::string& sha256,
                         const ReleaseRow& named) {
    if (md5 != named.expectedMd5) {
        return DigestCheck::WrongMd5;
    }
    // A row without a SHA-256 is decided by its MD5 alone, whatever `sha256` holds.
    if (!named.expectedSha256.empty() && sha256 != named.expectedSha256) {
        return DigestCheck::WrongSha256;
    }
    return DigestCheck::Match;
}

bool packageMatches(const std::string& path, const ReleaseRow& named) {
    if (named.expectedSha256.empty()) {
        return md5Matches(path, named.expectedMd5);
    }
    std::FILE* file = platform::openForReading(path);
    if (file == nullptr) {
        return false;
    }
    const auto digested = digestOpenFile(file, true);
    // digestOpenFile leaves the stream open, so it is closed here whether or not digests came
    // back.
    std::fclose(file);
    return digested && checkDigests(digested->md5, digested->sha256, named) == DigestCheck::Match;
}

}  // namespace tervalis
