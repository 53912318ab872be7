#pragma once

#include <minizip/ioapi.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tervalis {

class EntryOutput;

// Reads the entries' data straight from the archive file, in large blocks,
// and inflates it here: minizip hands raw data out a byte at a time and runs a
// CRC over the compressed bytes as well, which together cost about as much as
// the inflating. Every way the data can lie is seen here: an entry fails when
// it is encrypted or damaged, when it inflates past its declared size (writing
// stops there) or stops short of it, or when its CRC-32 does not match.
class EntryDataReader {
  public:
    explicit EntryDataReader(const std::string& archive);
    ~EntryDataReader();
    EntryDataReader(const EntryDataReader&) = delete;
    EntryDataReader& operator=(const EntryDataReader&) = delete;

    // Copies the data that begins `offset` bytes into the archive, as `info`
    // describes it, into `out`.
    bool copy(std::uint64_t offset, const unz_file_info64& info, std::FILE* out);

  private:
    bool inflateInput(std::size_t size, EntryOutput& output, bool& ended);

    zlib_filefunc64_def io_{};
    voidpf file_ = nullptr;
    z_stream stream_{};
    bool streamReady_ = false;
    std::vector<unsigned char> input_;
    std::vector<unsigned char> output_;
};

}  // namespace tervalis
