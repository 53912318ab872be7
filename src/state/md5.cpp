/*
 * Computes MD5 digests of bytes fed in pieces of any size, and of whole files, as hexadecimal
 * text. Input passes through update, which hands full 64-byte blocks to transformBlocks and keeps
 * the remainder in a buffer; finish pads that remainder and reads the digest out of the state. The
 * file helpers drive one Md5 object through this sequence and compare or return the text. An Md5
 * object serves one message, because finish feeds the padding through the same state and does not
 * reset it.
 */
#include "state/md5.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace tervalis {

namespace {

// Reads of this size let the digest, not the system calls, set the pace.
constexpr std::size_t kReadSize = 128 * 1024;

// `bits` must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the steps
// here use 4 to 23. Bits pushed out on the left return on the right: 0x80000001 rotated by 4 gives
// 0x18.
inline std::uint32_t rotateLeft(std::uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

// The four step kinds of RFC 1321. Each adds the word and the constant first and
// the term that needs the newest value `b` last, so the independent additions
// overlap with the previous step.
inline void stepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t wordPlusConstant, int bits) {
    // Selects the bit of `c` where `b` is 1 and the bit of `d` where it is 0, the same as (b & c)
    // | (~b & d) with one operation fewer.
    a = rotateLeft(a + wordPlusConstant + (d ^ (b & (c ^ d))), bits) + b;
}

// (b & d) | (c & ~d) as a sum: the two halves never share a bit.
inline void stepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t wordPlusConstant, int bits) {
    a = rotateLeft(a + wordPlusConstant + (c & ~d) + (b & d), bits) + b;
}

inline void stepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t wordPlusConstant, int bits) {
    a = rotateLeft(a + wordPlusConstant + ((c ^ d) ^ b), bits) + b;
}

inline void stepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t wordPlusConstant, int bits) {
    a = rotateLeft(a + wordPlusConstant + (c ^ (b | ~d)), bits) + b;
}

// Assembling the word byte by byte works for unaligned input and on a host of either byte order:
// 01 23 45 67 becomes 0x67452301. The casts come before the shifts because a byte would otherwise
// be promoted to signed int, which a shift by 24 can overflow.
inline std::uint32_t littleEndianWord(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

// Reads exactly `blocks` * 64 bytes from `data`; with zero blocks the state stays as it was. The
// working values carry over from block to block and are stored back only after the last one.
void Md5::transformBlocks(const std::uint8_t* data, std::size_t blocks) {
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i) {
            x[i] = littleEndianWord(data + 4 * i);
        }
        const std::uint32_t oldA = a, oldB = b, oldC = c, oldD = d;

        // Each call changes only its first argument, and the arguments rotate so that the value
        // just written is the next call's `b`. Every step thus depends on the one before it, and
        // the order of the calls cannot change.
        stepF(a, b, c, d, x[0] + 0xd76aa478, 7);
        stepF(d, a, b, c, x[1] + 0xe8c7b756, 12);
        stepF(c, d, a, b, x[2] + 0x242070db, 17);
        stepF(b, c, d, a, x[3] + 0xc1bdceee, 22);
        stepF(a, b, c, d, x[4] + 0xf57c0faf, 7);
        stepF(d, a, b, c, x[5] + 0x4787c62a, 12);
        stepF(c, d, a, b, x[6] + 0xa8304613, 17);
        stepF(b, c, d, a, x[7] + 0xfd469501, 22);
        stepF(a, b, c, d, x[8] + 0x698098d8, 7);
        stepF(d, a, b, c, x[9] + 0x8b44f7af, 12);
        stepF(c, d, a, b, x[10] + 0xffff5bb1, 17);
        stepF(b, c, d, a, x[11] + 0x895cd7be, 22);
        stepF(a, b, c, d, x[12] + 0x6b901122, 7);
        stepF(d, a, b, c, x[13] + 0xfd987193, 12);
        stepF(c, d, a, b, x[14] + 0xa679438e, 17);
        stepF(b, c, d, a, x[15] + 0x49b40821, 22);

        // From here each round still uses all sixteen words once, but in another order: the index
        // advances by 5 from 1 here, by 3 from 5 in the next round and by 7 from 0 in the last,
        // modulo 16. The fourth step here therefore takes word (1 + 3 * 5) % 16 = 0.
        stepG(a, b, c, d, x[1] + 0xf61e2562, 5);
        stepG(d, a, b, c, x[6] + 0xc040b340, 9);
        stepG(c, d, a, b, x[11] + 0x265e5a51, 14);
        stepG(b, c, d, a, x[0] + 0xe9b6c7aa, 20);
        stepG(a, b, c, d, x[5] + 0xd62f105d, 5);
        stepG(d, a, b, c, x[10] + 0x02441453, 9);
        stepG(c, d, a, b, x[15] + 0xd8a1e681, 14);
        stepG(b, c, d, a, x[4] + 0xe7d3fbc8, 20);
        stepG(a, b, c, d, x[9] + 0x21e1cde6, 5);
        stepG(d, a, b, c, x[14] + 0xc33707d6, 9);
        stepG(c, d, a, b, x[3] + 0xf4d50d87, 14);
        stepG(b, c, d, a, x[8] + 0x455a14ed, 20);
        stepG(a, b, c, d, x[13] + 0xa9e3e905, 5);
        stepG(d, a, b, c, x[2] + 0xfcefa3f8, 9);
        stepG(c, d, a, b, x[7] + 0x676f02d9, 14);
        stepG(b, c, d, a, x[12] + 0x8d2a4c8a, 20);

        stepH(a, b, c, d, x[5] + 0xfffa3942, 4);
        stepH(d, a, b, c, x[8] + 0x8771f681, 11);
        stepH(c, d, a, b, x[11] + 0x6d9d6122, 16);
        stepH(b, c, d, a, x[14] + 0xfde5380c, 23);
        stepH(a, b, c, d, x[1] + 0xa4beea44, 4);
        stepH(d, a, b, c, x[4] + 0x4bdecfa9, 11);
        stepH(c, d, a, b, x[7] + 0xf6bb4b60, 16);
        stepH(b, c, d, a, x[10] + 0xbebfbc70, 23);
        stepH(a, b, c, d, x[13] + 0x289b7ec6, 4);
        stepH(d, a, b, c, x[0] + 0xeaa127fa, 11);
        stepH(c, d, a, b, x[3] + 0xd4ef3085, 16);
        stepH(b, c, d, a, x[6] + 0x04881d05, 23);
        stepH(a, b, c, d, x[9] + 0xd9d4d039, 4);
        stepH(d, a, b, c, x[12] + 0xe6db99e5, 11);
        stepH(c, d, a, b, x[15] + 0x1fa27cf8, 16);
        stepH(b, c, d, a, x[2] + 0xc4ac5665, 23);

        stepI(a, b, c, d, x[0] + 0xf4292244, 6);
        stepI(d, a, b, c, x[7] + 0x432aff97, 10);
        stepI(c, d, a, b, x[14] + 0xab9423a7, 15);
        stepI(b, c, d, a, x[5] + 0xfc93a039, 21);
        stepI(a, b, c, d, x[12] + 0x655b59c3, 6);
        stepI(d, a, b, c, x[3] + 0x8f0ccc92, 10);
        stepI(c, d, a, b, x[10] + 0xffeff47d, 15);
        stepI(b, c, d, a, x[1] + 0x85845dd1, 21);
        stepI(a, b, c, d, x[8] + 0x6fa87e4f, 6);
        stepI(d, a, b, c, x[15] + 0xfe2ce6e0, 10);
        stepI(c, d, a, b, x[6] + 0xa3014314, 15);
        stepI(b, c, d, a, x[13] + 0x4e0811a1, 21);
        stepI(a, b, c, d, x[4] + 0xf7537e82, 6);
        stepI(d, a, b, c, x[11] + 0xbd3af235, 10);
        stepI(c, d, a, b, x[2] + 0x2ad7d2bb, 15);
        stepI(b, c, d, a, x[9] + 0xeb86d391, 21);

        // Adding the values from before the block chains it to all earlier ones; unsigned addition
        // wraps modulo 2^32, as the algorithm requires.
        a += oldA;
        b += oldB;
        c += oldC;
        d += oldD;
    }
    state_ = {a, b, c, d};
}

void Md5::update(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The buffered byte count is not stored but derived from the total length, so it must be taken
    // before `length_` grows.
    const std::size_t used = static_cast<std::size_t>(length_ % 64);
    length_ += size;
    if (used > 0) {
        // Tops up a partly filled block first. With 60 bytes buffered and 100 arriving, 4 complete
        // the block, 64 of the other 96 are transformed straight from the input and 32 are
        // buffered.
        const std::size_t take = size < 64 - used ? size : 64 - used;
        std::memcpy(buffer_.data() + used, bytes, take);
        bytes += take;
        size -= take;
        // The block is still not full, so all input has been buffered and nothing can be
        // transformed yet.
        if (used + take < 64) {
            return;
        }
        transformBlocks(buffer_.data(), 1);
    }
    transformBlocks(bytes, size / 64);
    std::memcpy(buffer_.data(), bytes + size / 64 * 64, size % 64);
}

std::array<std::uint8_t, 16> Md5::finish() {
    // Taken before the padding goes through update, which would count the padding as message
    // bytes.
    const std::uint64_t bits = length_ * 8;
    // 0x80, then zeros up to 56 bytes past a block's start, then the bit length.
    std::uint8_t tail[72] = {0x80};
    const std::size_t used = static_cast<std::size_t>(length_ % 64);
    // The padding runs to byte 56 of a block, leaving 8 for the length. With 55 bytes used it is 1
    // byte; with 56 the length no longer fits, so it is 64 bytes and spills into another block.
    // That largest case plus the length fills `tail` exactly.
    const std::size_t padding = used < 56 ? 56 - used : 120 - used;
    for (int i = 0; i < 8; ++i) {
        tail[padding + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    // Ends on a block boundary, so update transforms everything and `state_` is final when the
    // digest is read.
    update(tail, padding + 8);
    std::array<std::uint8_t, 16> digest{};
    for (int i = 0; i < 16; ++i) {
        // Each state word is written lowest byte first, so 0x67452301 would come out as 01 23 45
        // 67.
        digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
    }
    return digest;
}

std::string md5Text(const std::array<std::uint8_t, 16>& digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (std::uint8_t byte : digest) {
        // The high half goes first and leading zeros are kept, so byte 0x0a gives "0a".
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0f];
    }
    return text;
}

// Rewinds first, so the caller's position does not matter, and leaves the stream open for the
// caller to close.
std::optional<std::string> md5OfStream(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        return std::nullopt;
    }
    Md5 md5;
    std::vector<std::uint8_t> block(kReadSize);
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
        md5.update(block.data(), got);
    }
    // A read of zero bytes ends the loop both at the end of the file and on an error; without this
    // check a partial read would yield a plausible but wrong digest.
    if (std::ferror(file) != 0) {
        return std::nullopt;
    }
    return md5Text(md5.finish());
}

std::optional<std::string> md5OfFile(const std::string& path) {
    std::FILE* file = platform::openForReading(path);
    if (file == nullptr) {
        std::fprintf(stderr, "fopen %s failed\n", path.c_str());
        return std::nullopt;
    }
    auto digest = md5OfStream(file);
    // Runs whether or not the digest succeeded, so the handle opened here is released on both
    // paths.
    std::fclose(file);
    return digest;
}

// An unreadable file also gives false, so the result alone does not tell a differing file from a
// failed read.
bool md5Matches(const std::string& path, const std::string& expected) {
    const auto digest = md5OfFile(path);
    return digest && *digest == expected;
}

}  // namespace tervalis
