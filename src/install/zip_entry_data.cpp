#include "install/zip_entry_data.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace tervalis {

namespace {

constexpr uLong kEncryptedFlag = 0x1;
constexpr std::size_t kBlock = 65536;

// Counts, checks and writes the entry's plain data.
class Output {
  public:
    Output(const unz_file_info64& info, std::FILE* file)
        : declared_(info.uncompressed_size), file_(file) {}

    bool write(const unsigned char* data, std::size_t size) {
        if (size > declared_ - written_) {
            return false;
        }
        written_ += size;
        crc_ = crc32_z(crc_, data, size);
        return std::fwrite(data, 1, size, file_) == size;
    }
    bool complete(uLong expectedCrc) const { return written_ == declared_ && crc_ == expectedCrc; }

  private:
    std::uint64_t declared_;
    std::uint64_t written_ = 0;
    uLong crc_ = crc32_z(0, nullptr, 0);
    std::FILE* file_;
};

// Inflates what the block holds; false on damaged data or too much of it.
bool inflateBlock(z_stream& stream, unsigned char* input, int size, Output& output, bool& ended) {
    unsigned char buffer[kBlock];
    stream.next_in = input;
    stream.avail_in = static_cast<uInt>(size);
    do {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            return false;
        }
        if (!output.write(buffer, sizeof buffer - stream.avail_out)) {
            return false;
        }
        if (result == Z_STREAM_END) {
            ended = true;
            return true;
        }
    } while (stream.avail_out == 0);
    return true;
}

}  // namespace

bool copyEntryData(unzFile zip, const unz_file_info64& info, std::FILE* out) {
    if ((info.flag & kEncryptedFlag) != 0) {
        return false;
    }
    const bool deflated = info.compression_method == Z_DEFLATED;
    z_stream stream{};
    if (deflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return false;
    }
    Output output(info, out);
    std::vector<unsigned char> input(kBlock);
    bool ok = true;
    bool ended = !deflated;
    for (;;) {
        const int got = unzReadCurrentFile(zip, input.data(), static_cast<unsigned>(input.size()));
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // Bytes after the end of the deflate stream are ignored.
        if (deflated && !ended) {
            ok = inflateBlock(stream, input.data(), got, output, ended);
        } else if (!deflated) {
            ok = output.write(input.data(), static_cast<std::size_t>(got));
        }
        if (!ok) {
            break;
        }
    }
    if (deflated) {
        inflateEnd(&stream);
    }
    return ok && ended && output.complete(info.crc);
}

}  // namespace tervalis
