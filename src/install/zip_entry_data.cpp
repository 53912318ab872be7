#include "install/zip_entry_data.h"

#include <libdeflate.h>

#include <algorithm>

namespace tervalis {

namespace {

constexpr uLong kEncryptedFlag = 0x1;
constexpr std::size_t kBlock = 128 * 1024;

}  // namespace

// Counts, checks and writes the plain data of a streamed entry.
class EntryOutput {
  public:
    EntryOutput(const unz_file_info64& info, std::FILE* file)
        : declared_(info.uncompressed_size), file_(file) {}

    bool write(const unsigned char* data, std::size_t size) {
        if (size > declared_ - written_) {
            return false;
        }
        written_ += size;
        crc_ = libdeflate_crc32(crc_, data, size);
        return std::fwrite(data, 1, size, file_) == size;
    }
    bool complete(uLong expectedCrc) const { return written_ == declared_ && crc_ == expectedCrc; }

  private:
    std::uint64_t declared_;
    std::uint64_t written_ = 0;
    std::uint32_t crc_ = 0;
    std::FILE* file_;
};

unsigned char* EntryDataReader::Buffer::reserve(std::size_t size) {
    // Never empty: a zero-length entry still gets a pointer to hand over.
    size = std::max<std::size_t>(size, 1);
    if (size > size_) {
        bytes_.reset();
        bytes_.reset(new unsigned char[size]);
        size_ = size;
    }
    return bytes_.get();
}

EntryDataReader::EntryDataReader(const std::string& archive, std::uint64_t wholeEntryBytes)
    : wholeEntryBytes_(wholeEntryBytes) {
    fill_fopen64_filefunc(&io_);
    file_ = io_.zopen64_file(io_.opaque, archive.c_str(),
                             ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
    if (file_ != nullptr && io_.zseek64_file(io_.opaque, file_, 0, ZLIB_FILEFUNC_SEEK_END) == 0) {
        archiveBytes_ = io_.ztell64_file(io_.opaque, file_);
    }
}

EntryDataReader::~EntryDataReader() {
    if (streamReady_) {
        inflateEnd(&stream_);
    }
    if (decompressor_ != nullptr) {
        libdeflate_free_decompressor(decompressor_);
    }
    if (file_ != nullptr) {
        io_.zclose_file(io_.opaque, file_);
    }
}

bool EntryDataReader::copy(std::uint64_t offset, const unz_file_info64& info, std::FILE* out) {
    if (file_ == nullptr || (info.flag & kEncryptedFlag) != 0) {
        return false;
    }
    // Checked before any size is used for a buffer: data that claims to reach
    // past the archive's end is damaged, whatever it would inflate to.
    if (offset > archiveBytes_ || info.compressed_size > archiveBytes_ - offset ||
        io_.zseek64_file(io_.opaque, file_, offset, ZLIB_FILEFUNC_SEEK_SET) != 0) {
        return false;
    }
    const bool deflated = info.compression_method == Z_DEFLATED;
    if (deflated && info.compressed_size <= wholeEntryBytes_ &&
        info.uncompressed_size <= wholeEntryBytes_) {
        return inflateWhole(info, out);
    }
    return copyStream(info, deflated, out);
}

bool EntryDataReader::inflateWhole(const unz_file_info64& info, std::FILE* out) {
    if (decompressor_ == nullptr) {
        decompressor_ = libdeflate_alloc_decompressor();
        if (decompressor_ == nullptr) {
            return false;
        }
    }
    const auto packedSize = static_cast<std::size_t>(info.compressed_size);
    const auto plainSize = static_cast<std::size_t>(info.uncompressed_size);
    unsigned char* packed = input_.reserve(packedSize);
    unsigned char* plain = output_.reserve(plainSize);
    if (io_.zread_file(io_.opaque, file_, packed, static_cast<uLong>(packedSize)) != packedSize) {
        return false;
    }
    std::size_t used = 0;
    std::size_t produced = 0;
    // Too much data gives an error; too little, fewer bytes produced; a stream
    // that ends early, fewer bytes used.
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor_, packed, packedSize, plain, plainSize, &used, &produced);
    if (result != LIBDEFLATE_SUCCESS || used != packedSize || produced != plainSize ||
        libdeflate_crc32(0, plain, plainSize) != info.crc) {
        return false;
    }
    return std::fwrite(plain, 1, plainSize, out) == plainSize;
}

bool EntryDataReader::copyStream(const unz_file_info64& info, bool deflated, std::FILE* out) {
    if (deflated) {
        // One inflate state serves every streamed entry of the archive.
        const int ready =
            streamReady_ ? inflateReset(&stream_) : inflateInit2(&stream_, -MAX_WBITS);
        if (ready != Z_OK) {
            return false;
        }
        streamReady_ = true;
    }
    unsigned char* block = input_.reserve(kBlock);
    EntryOutput output(info, out);
    bool ended = !deflated;
    std::uint64_t rest = info.compressed_size;
    while (rest > 0 && !(deflated && ended)) {
        const auto want = static_cast<uLong>(std::min<std::uint64_t>(rest, kBlock));
        if (io_.zread_file(io_.opaque, file_, block, want) != want) {
            return false;
        }
        rest -= want;
        if (deflated) {
            stream_.next_in = block;
            stream_.avail_in = static_cast<uInt>(want);
        }
        if (!(deflated ? inflateInput(output, ended) : output.write(block, want))) {
            return false;
        }
    }
    // A deflate stream must end exactly where the entry's data does.
    const bool endsAtSize = !deflated || (rest == 0 && stream_.avail_in == 0);
    return ended && endsAtSize && output.complete(info.crc);
}

// Inflates what the stream's input holds; false on damaged data or too much of it.
bool EntryDataReader::inflateInput(EntryOutput& output, bool& ended) {
    unsigned char* plain = output_.reserve(kBlock);
    do {
        stream_.next_out = plain;
        stream_.avail_out = static_cast<uInt>(kBlock);
        const int result = inflate(&stream_, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            return false;
        }
        if (!output.write(plain, kBlock - stream_.avail_out)) {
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
