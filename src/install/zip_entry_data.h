#pragma once

#include <minizip/ioapi.h>
#include <zlib.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "install/zip_entry_index.h"

struct libdeflate_decompressor;

namespace tervalis {

class EntryOutput;

// Reads the entries' data straight from the archive file and inflates it here:
// minizip hands raw data out a byte at a time and runs a CRC over the
// compressed bytes as well, which together cost about as much as the
// inflating. An entry whose declared sizes are both within `wholeEntryBytes`
// is read and inflated in one call into a buffer of its declared size
// (libdeflate, about twice zlib's speed) by one of two worker threads, which
// take turns, entry by entry, while the entry before is written: inflating
// costs more than writing, so neither core waits for the other. A larger entry streams through zlib
// in blocks when its turn comes, so memory stays bounded whatever the archive declares. Every way
// the data can lie is seen on both paths: an entry fails when it is encrypted, neither stored nor
// deflated, or damaged, when its data reaches past the archive's end, when it inflates past its
// declared size (writing stops there) or stops short of it, when its deflate stream ends before its
// compressed size does, or when its CRC-32 does not match.
class EntryDataReader {
  public:
    EntryDataReader(const std::string& archive, const std::vector<EntryLocation>& entries,
                    std::uint64_t wholeEntryBytes);
    // Stops the worker and waits for it: nothing runs on after the extraction.
    ~EntryDataReader();
    EntryDataReader(const EntryDataReader&) = delete;
    EntryDataReader& operator=(const EntryDataReader&) = delete;

    // Copies the data of the archive's entry number `index` into `out`.
    // Entries are asked for in archive order; any may be passed over.
    bool copy(std::size_t index, std::FILE* out);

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

    // One entry inflated whole, or being inflated, by the worker.
    struct Slot {
        enum class State { Free, Filling, Ready } state = State::Free;
        std::size_t index = 0;
        bool ok = false;
        // The entry's plain bytes: in `plain`, or in `packed` when it is stored.
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        Buffer packed;
        Buffer plain;
    };

    // One open archive file with what reading whole entries from it needs.
    struct Source {
        explicit Source(const std::string& archive);
        ~Source();
        Source(const Source&) = delete;
        Source& operator=(const Source&) = delete;
        bool seek(std::uint64_t offset);
        bool read(unsigned char* bytes, std::size_t size);

        zlib_filefunc64_def io{};
        voidpf file = nullptr;
        std::uint64_t size = 0;
        libdeflate_decompressor* decompressor = nullptr;
    };

    // One of the workers: every other entry of the whole path, into its own
    // slot, through its own handle on the archive.
    struct Lane {
        explicit Lane(const std::string& archive) : source(archive) {}
        Source source;
        Slot slot;
        std::thread thread;
    };
    static constexpr std::size_t kLanes = 2;

    bool takesWholePath(const EntryLocation& entry) const;
    void inflateAhead(Lane& lane, std::size_t turn);
    static bool inflateWhole(Source& source, const EntryLocation& entry, Slot& slot);
    bool copyWhole(std::size_t index, std::FILE* out);
    bool copyStream(const EntryLocation& entry, std::FILE* out);
    bool inflateInput(EntryOutput& output, bool& ended);

    const std::vector<EntryLocation>& entries_;
    std::uint64_t wholeEntryBytes_;
    // Large entries stream through the writer's own handle.
    Source source_;
    z_stream stream_{};
    bool streamReady_ = false;
    Buffer block_;
    Buffer blockOut_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::unique_ptr<Lane> lanes_[kLanes];
    std::size_t nextLane_ = 0;
};

}  // namespace tervalis
