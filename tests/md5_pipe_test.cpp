#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/md5.h"
#include "state/md5_pipe.h"
#include "support/files.h"

namespace tervalis {
namespace {

std::string digestOfWhole(const std::string& data) {
    Md5 md5;
    md5.update(data.data(), data.size());
    return md5Text(md5.finish());
}

// Feeds `data` in pieces taken in turn from `pieces` (a 0 is an empty piece).
std::string digestThroughPipe(const std::string& data, std::size_t bufferBytes, std::size_t buffers,
                              const std::vector<std::size_t>& pieces) {
    Md5Pipe pipe(bufferBytes, buffers);
    std::size_t at = 0;
    for (std::size_t turn = 0; at < data.size(); ++turn) {
        const std::size_t piece = std::min(pieces[turn % pieces.size()], data.size() - at);
        pipe.update(data.data() + at, piece);
        at += piece;
    }
    return md5Text(pipe.finish());
}

// Pieces that leave a buffer empty, end one exactly, cross into the next or
// span the whole ring several times over.
TEST(Md5Pipe, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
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
         kMd5PipeBufferBytes,
         kMd5PipeBuffers,
         {kMd5PipeBufferBytes}},
        {"default ring, a buffer and one",
         kMd5PipeBufferBytes,
         kMd5PipeBuffers,
         {0, 1, kMd5PipeBufferBytes + 1}},
        {"default ring, many MiB at once", kMd5PipeBufferBytes, kMd5PipeBuffers, {9 * kMiB}},
        {"default ring, transfer-sized pieces",
         kMd5PipeBufferBytes,
         kMd5PipeBuffers,
         {128 * 1024, 16 * 1024 + 3}},
    };
    const std::string data = test::noiseBytes(11 * kMiB + 5);
    const std::string whole = digestOfWhole(data);
    const std::string small = data.substr(0, 1000);
    const std::string smallWhole = digestOfWhole(small);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool defaultRing = c.bufferBytes == kMd5PipeBufferBytes;
        EXPECT_EQ(digestThroughPipe(defaultRing ? data : small, c.bufferBytes, c.buffers, c.pieces),
                  defaultRing ? whole : smallWhole);
    }
}

TEST(Md5Pipe, NothingOrOnlyEmptyPiecesGiveTheEmptyDigest) {
    Md5Pipe untouched;
    EXPECT_EQ(md5Text(untouched.finish()), "d41d8cd98f00b204e9800998ecf8427e");
    Md5Pipe empty(7, 3);
    empty.update("", 0);
    empty.update(nullptr, 0);
    EXPECT_EQ(md5Text(empty.finish()), "d41d8cd98f00b204e9800998ecf8427e");
}

// A transfer that fails or is stopped drops its pipe wherever it stands: before
// the thread has looked at anything, with buffers still waiting, with the ring
// in use. Each must end its thread; a hang holds the test up, a leak or race
// shows under the sanitizers.
TEST(Md5Pipe, DroppedWithoutFinishingEndsItsThread) {
    const std::string data = test::noiseBytes(4096);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        { Md5Pipe unused(7, 3); }
        {
            Md5Pipe partial(7, 3);
            partial.update(data.data(), 5);
        }
        {
            Md5Pipe busy(64, 2);
            busy.update(data.data(), data.size());
        }
    }
}

}  // namespace
}  // namespace tervalis
