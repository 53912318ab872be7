#pragma once

#include <minizip/ioapi.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct libdeflate_decompressor;

namespace tervalis {

class EntryOutput;

// Reads the entries' data straight from the archive file and inflates it here:
// minizip hands raw data out a byte at a time and runs a CRC over the
// compressed bytes as well, which together cost about as much as the
// inflating. An entry whose declared sizes are both within `wholeEntryBytes`
// is read and inflated in one call into a buffer of its declared size
// (libdeflate, about twice zlib's speed); a larger one streams through zlib in
// blocks, so memory stays bounded whatever the archive declares. Every way the
// data can lie is seen on both paths: an entry fails when it is encrypted or
// damaged, when its data reaches past the archive's end, when it inflates past
// its declared size (writing stops there) or stops short of it, when its
// deflate stream ends before its compressed size does, or when its CRC-32 does
// not match.
class EntryDataReader {
  public:
    EntryDataReader(const std::string& archive, std::uint64_t wholeEntryBytes);
    ~EntryDataReader();
    EntryDataReader(const EntryDataReader&) = delete;
    EntryDataReader& operator=(const EntryDataReader&) = delete;

    // Copies the data that begins `offset` bytes into the archive, as `info`
    // describes it, into `out`.
    bool copy(std::uint64_t offset, const unz_file_info64& info, std::FILE* out);

  private:
    // A buffer that grows to the largest size asked of it and is never
    // cleared: every byte handed out is written before it is read.
    class Buffer {
      public:
        unsigned char* reserve(std::size_t size);

      private:
        std::unique_ptr<unsigned char[]> bytes_;
        std::size_t size_ = 0;
    };

    bool inflateWhole(const unz_file_info64& info, std::FILE* out);
    bool copyStream(const unz_file_info64& info, bool deflated, std::FILE* out);
    bool inflateInput(EntryOutput& output, bool& ended);

    std::uint64_t wholeEntryBytes_;
    zlib_filefunc64_def io_{};
    voidpf file_ = nullptr;
    std::uint64_t archiveBytes_ = 0;
    libdeflate_decompressor* decompressor_ = nullptr;
    z_stream stream_{};
    bool streamReady_ = false;
    Buffer input_;
    Buffer output_;
};

}  // namespace tervalis
