/*
 * Checks the digests taken from package files on disk. digestOpenFile reads a stream the caller
 * has opened and still closes itself, and returns the MD5, the SHA-256 if asked for, and the
 * file's identity; packageMatches takes a path and compares the file with the digests a release
 * row names.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "state/package_digests.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

// A million "a" spans several reads; the stream is read from its start
// wherever it stands, with the SHA-256 or without it.
TEST(PackageDigests, OpenFileGivesTheSha256OnlyWhenAskedAndReadsFromTheStart) {
    test::TempDir dir;
    const std::string path = dir / "\\package.zip";
    test::writeFile(path, std::string(1000000, 'a'));
    for (bool sha256 : {false, true}) {
        SCOPED_TRACE(sha256);
        std::FILE* file = platform::openForReading(path);
        ASSERT_NE(file, nullptr);
        // With the position at the end, a digest that started from the current position would
        // cover no bytes at all.
        std::fseek(file, 0, SEEK_END);
        const auto digested = digestOpenFile(file, sha256);
        // Taken from the same stream before it is closed, to compare with the identity that came
        // with the digests.
        const auto identity = platform::fileIdentity(file);
        std::fclose(file);
        ASSERT_TRUE(digested);
        EXPECT_EQ(digested->md5, "7707d6ae4e027c70eea2a935c2296f21");
        EXPECT_EQ(digested->sha256,
                  sha256 ? "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" : "");
        EXPECT_EQ(digested->identity, identity);
    }
}

// What a dry run takes from the cache: the row's MD5, and its SHA-256 where it
// names one, both exactly.
TEST(PackageDigests, PackageMatchesByBothDigestsWhereTheRowNamesBoth) {
    // Both digests are those of the three bytes "abc", which the test writes to its file below.
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
    const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    std::string upper = sha256;
    for (char& c : upper) {
        // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned
        // char first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct Case {
        std::string name;
        std::string file;
        std::string md5;
        std::string sha256;
        bool matches;
    };
    // An empty SHA-256 means the row names none, and the MD5 decides alone. Upper case does not
    // match, since the comparison is exact and applyManifest has already put a row's SHA-256 in
    // lower case. A missing file is simply no match.
    const std::vector<Case> cases = {
        {"both right", "\\abc", md5, sha256, true},
        {"MD5 alone named", "\\abc", md5, "", true},
        {"SHA-256 of another file", "\\abc", md5, std::string(64, '0'), false},
        {"SHA-256 in upper case", "\\abc", md5, upper, false},
        {"MD5 of another file", "\\abc", std::string(32, '0'), sha256, false},
        {"no file", "\\missing", md5, sha256, false},
    };
    test::TempDir dir;
    test::writeFile(dir / "\\abc", "abc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseRow named;
        named.expectedMd5 = c.md5;
        named.expectedSha256 = c.sha256;
        EXPECT_EQ(packageMatches(dir / c.file, named), c.matches);
    }
}

}  // namespace
}  // namespace tervalis
