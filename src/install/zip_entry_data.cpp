#include "install/zip_entry_data.h"

#include <algorithm>

namespace tervalis {

namespace {

constexpr uLong kEncryptedFlag = 0x1;
constexpr std::size_t kBlock = 128 * 1024;

}  // namespace

// Counts, checks and writes the entry's plain data.
class EntryOutput {
  public:
    EntryOutput(const unz_file_info64& info, std::FILE* file)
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

EntryDataReader::EntryDataReader(const std::string& archive) : input_(kBlock), output_(kBlock) {
    fill_fopen64_filefunc(&io_);
    file_ = io_.zopen64_file(io_.opaque, archive.c_str(),
                             ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
}

EntryDataReader::~EntryDataReader() {
    if (streamReady_) {
        inflateEnd(&stream_);
    }
    if (file_ != nullptr) {
        io_.zclose_file(io_.opaque, file_);
    }
}

bool EntryDataReader::copy(std::uint64_t offset, const unz_file_info64& info, std::FILE* out) {
    if (file_ == nullptr || (info.flag & kEncryptedFlag) != 0) {
        return false;
    }
    const bool deflated = info.compression_method == Z_DEFLATED;
    if (deflated) {
        // One inflate state serves every entry of the archive.
        const int ready =
            streamReady_ ? inflateReset(&stream_) : inflateInit2(&stream_, -MAX_WBITS);
        if (ready != Z_OK) {
            return false;
        }
        streamReady_ = true;
    }
    if (io_.zseek64_file(io_.opaque, file_, offset, ZLIB_FILEFUNC_SEEK_SET) != 0) {
        return false;
    }
    EntryOutput output(info, out);
    bool ended = !deflated;
    // Bytes after the end of the deflate stream are not read.
    for (std::uint64_t rest = info.compressed_size; rest > 0 && !(deflated && ended);) {
        const auto want = static_cast<uLong>(std::min<std::uint64_t>(rest, input_.size()));
        if (io_.zread_file(io_.opaque, file_, input_.data(), want) != want) {
            return false;
        }
        rest -= want;
        const bool ok =
            deflated ? inflateInput(want, output, ended) : output.write(input_.data(), want);
        if (!ok) {
            return false;
        }
    }
    return ended && output.complete(info.crc);
}

// Inflates what the input block holds; false on damaged data or too much of it.
bool EntryDataReader::inflateInput(std::size_t size, EntryOutput& output, bool& ended) {
    stream_.next_in = input_.data();
    stream_.avail_in = static_cast<uInt>(size);
    do {
        stream_.next_out = output_.data();
        stream_.avail_out = static_cast<uInt>(output_.size());
        const int result = inflate(&stream_, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            return false;
        }
        if (!output.write(output_.data(), output_.size() - stream_.avail_out)) {
            return false;
        }
        if (result == Z_STREAM_END) {
            ended = true;
            return true;
        }
    } while (stream_.avail_out == 0);
    return true;
}

}  // namespace tervalis
