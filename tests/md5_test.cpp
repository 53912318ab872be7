/*
 * Checks the MD5 code against published digests, both through the incremental Md5 object and
 * through the functions that read a file. An Md5 takes its input in one or more update calls, then
 * finish yields the digest that md5Text turns into lowercase hex; each message gets a new object.
 * For files, md5OfFile returns no value when there is nothing to read as a file, and md5Matches is
 * then false.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/platform.h"
#include "state/file_basics.h"
#include "state/md5.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

TEST(Md5, Rfc1321TestSuite) {
    // The last two inputs need a second 64-byte block: 62 bytes leave no room for the 9 bytes of
    // end mark and length, and 80 bytes fill one block and 16 bytes of the next.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890"
         "123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    test::TempDir dir;
    for (const auto& [input, digest] : vectors) {
        Md5 md5;
        md5.update(input.data(), input.size());
        EXPECT_EQ(md5Text(md5.finish()), digest) << input;
        // The first round writes an empty file, which must give the empty digest and not count as
        // unreadable.
        test::writeFile(dir / "\\f", input);
        EXPECT_EQ(md5OfFile(dir / "\\f"), digest) << input;
    }
}

// A million "a": the file spans several reads, and the digest is known.
TEST(Md5, FileLargerThanOneReadBlock) {
    test::TempDir dir;
    test::writeFile(dir / "\\big", std::string(1000000, 'a'));
    EXPECT_EQ(md5OfFile(dir / "\\big"), "7707d6ae4e027c70eea2a935c2296f21");
}

// Pieces that end inside a block, on its last byte and past it take the
// buffered path, the whole-block path and both.
TEST(Md5, PiecesOfAnyLengthGiveTheSameDigest) {
    const std::string data(1000000, 'a');
    // 64 keeps ending on a block boundary, while 65 and 4103 (64 * 64 + 7) shift the fill level by
    // 1 and 7 bytes with each call.
    for (std::size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 4103u}) {
        Md5 md5;
        for (std::size_t at = 0; at < data.size(); at += piece) {
            // The last piece is cut to what is left: with 63, the final call passes 1 byte.
            md5.update(data.data() + at, std::min(piece, data.size() - at));
        }
        EXPECT_EQ(md5Text(md5.finish()), "7707d6ae4e027c70eea2a935c2296f21") << piece;
    }
}

TEST(Md5, MatchesIsExactAndFailsWithoutAFile) {
    test::TempDir dir;
    test::writeFile(dir / "\\f", "abc");
    EXPECT_TRUE(md5Matches(dir / "\\f", "900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_FALSE(md5Matches(dir / "\\f", "900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_FALSE(md5Matches(dir / "\\f", "900150983cd24fb0d6963f7d28e17f72 "));
    // This is the digest of empty input, so a missing file must not pass for an empty one.
    EXPECT_FALSE(md5Matches(dir / "\\missing", "d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_FALSE(md5OfFile(dir / "\\missing").has_value());
    EXPECT_FALSE(md5OfFile(dir.path()).has_value());
}

// Paths follow the Windows limit of 260 characters; one just below it works.
TEST(Md5, FileOnAPathCloseToTheLengthLimit) {
    test::TempDir dir;
    std::string path = dir.path();
    // Each round adds at most 11 characters, so the folders end at 240 or less, under the 248
    // Windows allows for a folder. That leaves room for a separator and at least 14 letters of
    // file name.
    while (path.size() < 230) {
        path += std::string(1, platform::kSeparator) + "folder_" + std::to_string(path.size());
        createDirectories(path);
    }
    path += platform::kSeparator;
    path += std::string(255 - path.size(), 'f');
    ASSERT_EQ(path.size(), 255u);
    test::writeFile(path, "abc");
    EXPECT_EQ(md5OfFile(path), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace tervalis
