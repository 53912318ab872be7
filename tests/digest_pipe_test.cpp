#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sha256.h"
#include "state/digest_pipe.h"
#include "state/md5.h"
#include "support/files.h"

namespace tervalis {
namespace {

DigestTexts digestsOfWhole(const std::string& data) {
    Md5 md5;
    md5.update(data.data(), data.size());
    platform::Sha256 sha256;
    sha256.update(data.data(), data.size());
    return {md5Text(md5.finish()), platform::sha256Text(sha256.finish())};
}

// Feeds `data` in pieces taken in turn from `pieces` (a 0 is an empty piece).
DigestTexts digestThroughPipe(const std::string& data, bool sha256, std::size_t bufferBytes,
                              std::size_t buffers, const std::vector<std::size_t>& pieces) {
    DigestPipe pipe(sha256, bufferBytes, buffers);
    std::size_t at = 0;
    for (std::size_t turn = 0; at < data.size(); ++turn) {
        const std::size_t piece = std::min(pieces[turn % pieces.size()], data.size() - at);
        pipe.update(data.data() + at, piece);
        at += piece;
    }
    return pipe.finish();
}

// Pieces that leave a buffer empty, end one exactly, cross into the next or
// span the whole ring several times over; with the SHA-256 thread a buffer
// goes back to the caller only once both threads are done with it.
TEST(DigestPipe, PiecesOfAnySizeGiveTheDigestsOfTheWhole) {
    struct Case {
        std::string name;
        std::size_t bufferBytes;
        std::size_t buffers;
        std::vector<std::size_t> pieces;
    };
    const std::size_t kMiB = std::size_t{1} << 20;
    const std::vector<Case> cases = {
        {"one byte at a time", 7, 3, {1}},
        {"empty pieces between", 7, 3, {0, 1, 0, 7, 0, 8}},
        {"a buffer each", 7, 3, {7}},
        {"a buffer and one", 7, 3, {8}},
        {"a buffer less one", 7, 3, {6}},
        {"past the whole ring", 7, 3, {50, 1, 22}},
        {"a single buffer", 7, 1, {1, 7, 8, 30}},
        {"default ring, a buffer each",
         kDigestPipeBufferBytes,
         kDigestPipeBuffers,
         {kDigestPipeBufferBytes}},
        {"default ring, a buffer and one",
         kDigestPipeBufferBytes,
         kDigestPipeBuffers,
         {0, 1, kDigestPipeBufferBytes + 1}},
        {"default ring, many MiB at once", kDigestPipeBufferBytes, kDigestPipeBuffers, {9 * kMiB}},
        {"default ring, transfer-sized pieces",
         kDigestPipeBufferBytes,
         kDigestPipeBuffers,
         {128 * 1024, 16 * 1024 + 3}},
    };
    const std::string data = test::noiseBytes(11 * kMiB + 5);
    const DigestTexts whole = digestsOfWhole(data);
    const std::string small = data.substr(0, 1000);
    const DigestTexts smallWhole = digestsOfWhole(small);
    for (const Case& c : cases) {
        for (bool sha256 : {false, true}) {
            SCOPED_TRACE(c.name + (sha256 ? ", with SHA-256" : ""));
            const bool defaultRing = c.bufferBytes == kDigestPipeBufferBytes;
            const DigestTexts expected = defaultRing ? whole : smallWhole;
            const DigestTexts got = digestThroughPipe(defaultRing ? data : small, sha256,
                                                      c.bufferBytes, c.buffers, c.pieces);
            EXPECT_EQ(got.md5, expected.md5);
            EXPECT_EQ(got.sha256, sha256 ? expected.sha256 : "");
        }
    }
}

TEST(DigestPipe, NothingOrOnlyEmptyPiecesGiveTheEmptyDigests) {
    DigestPipe untouched(true);
    const DigestTexts nothing = untouched.finish();
    EXPECT_EQ(nothing.md5, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(nothing.sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    DigestPipe empty(false, 7, 3);
    empty.update("", 0);
    empty.update(nullptr, 0);
    EXPECT_EQ(empty.finish().md5, "d41d8cd98f00b204e9800998ecf8427e");
}

// A transfer that fails or is stopped drops its pipe wherever it stands: before
// the threads have looked at anything, with buffers still waiting, with the
// ring in use. Each must end its threads; a hang holds the test up, a leak or
// race shows under the sanitizers.
TEST(DigestPipe, DroppedWithoutFinishingEndsItsThreads) {
    const std::string data = test::noiseBytes(4096);
    for (int round = 0; round < 50; ++round) {
        for (bool sha256 : {false, true}) {
            SCOPED_TRACE(std::to_string(round) + (sha256 ? ", with SHA-256" : ""));
            { DigestPipe unused(sha256, 7, 3); }
            {
                DigestPipe partial(sha256, 7, 3);
                partial.update(data.data(), 5);
            }
            {
                DigestPipe busy(sha256, 64, 2);
                busy.update(data.data(), data.size());
            }
        }
    }
}

// The SHA-256 thread that cannot start is named, and the MD5 thread that did
// start is ended, not left running.
TEST(DigestPipe, SecondThreadThatCannotStartIsNamed) {
    platform::setThreadStartRefusal([](const std::string& what) { return what == "SHA-256校验"; });
    std::string error;
    try {
        DigestPipe pipe(true);
    } catch (const platform::ThreadStartError& refused) {
        error = refused.what();
    }
    platform::setThreadStartRefusal(nullptr);
    EXPECT_EQ(error.rfind("无法启动线程:SHA-256校验", 0), 0u) << error;
}

}  // namespace
}  // namespace tervalis
