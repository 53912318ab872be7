/*
 * Checks platform::Sha256 against known digests, first with each input in a single update and then
 * with the same inputs cut into pieces. The cutting is done by one helper, so both tests compare
 * the same text form of a finished digest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sha256.h"

namespace tervalis {
namespace {

// The last piece is whatever is left: 56 bytes in pieces of 55 make updates of 55 and 1. A piece
// of 0 would loop forever on data that is not empty.
std::string digestInPieces(const std::string& data, std::size_t piece) {
    platform::Sha256 sha256;
    for (std::size_t at = 0; at < data.size(); at += piece) {
        sha256.update(data.data() + at, std::min(piece, data.size() - at));
    }
    return platform::sha256Text(sha256.finish());
}

// The FIPS 180-4 examples and the million "a" of its test suite.
TEST(Sha256, KnownVectors) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [input, digest] : vectors) {
        // Cut to 60 characters so that a failure does not print the million letters.
        SCOPED_TRACE(input.substr(0, 60));
        platform::Sha256 sha256;
        sha256.update(input.data(), input.size());
        EXPECT_EQ(platform::sha256Text(sha256.finish()), digest);
    }
    // A null pointer with length 0 has to count as empty input.
    platform::Sha256 nothing;
    nothing.update(nullptr, 0);
    EXPECT_EQ(platform::sha256Text(nothing.finish()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Pieces that end inside a block, on its last byte and past it, and one byte
// at a time across the padding's boundary.
TEST(Sha256, PiecesOfAnyLengthGiveTheSameDigest) {
    const std::string million(1000000, 'a');
    // 1u << 20 exceeds the million bytes, so that round is a single update.
    for (std::size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 4103u, 1u << 20}) {
        EXPECT_EQ(digestInPieces(million, piece),
                  "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0")
            << piece;
    }
    // 56 bytes: with the padding byte and the 8-byte length they need 65, one more than a block
    // holds.
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    for (std::size_t piece : {1u, 7u, 55u}) {
        EXPECT_EQ(digestInPieces(twoBlocks, piece),
                  "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1")
            << piece;
    }
}

}  // namespace
}  // namespace tervalis
