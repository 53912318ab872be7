#pragma once

#include <zlib.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "install/zip_entry_index.h"
#include "install/zip_records.h"

struct libdeflate_decompressor;

namespace tervalis {

class EntryOutput;

// Reads the entries' data straight from the archive file and inflates it here:
// minizip hands raw data out a byte at a time and runs a CRC over the
// compressed bytes as well, which together cost about as much as the
// inflating. An entry whose declared sizes are both within `wholeEntryBytes`
// is read and inflated in one call into a buffer of its declared size
// (libdeflate, about twice zlib's speed) by two worker threads that run
// ahead of the writer, in archive order, as far as a budget of bytes allows:
// inflating costs more than writing, and with many small entries ready
// neither core waits on a hand-over. A larger entry streams through zlib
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

    // Whether every handle it opened reads the file of this identity.
    bool reads(const platform::FileIdentity& identity) const;
    // Copies the data of the archive's entry number `index` into `out`.
    // Entries are asked for in archive order; any may be passed over.
    bool copy(std::size_t index, std::FILE* out);

  private:
    // One open archive file with what reading whole entries from it needs.
    struct Source {
        explicit Source(const std::string& archive) : file(archive) {}
        ~Source();
        Source(const Source&) = delete;
        Source& operator=(const Source&) = delete;

        ZipFile file;
        libdeflate_decompressor* decompressor = nullptr;
    };

    // One entry a worker took: its plain bytes once `ready`, in `plain`, or
    // in `packed` when it is stored.
    struct Inflated {
        std::size_t index = 0;
        std::uint64_t cost = 0;
        bool ready = false;
        bool ok = false;
        std::unique_ptr<unsigned char[]> packed;
        std::unique_ptr<unsigned char[]> plain;
        const unsigned char* data = nullptr;
        std::size_t size = 0;
    };

    static constexpr std::size_t kWorkers = 2;

    void stopWorkers();
    bool takesWholePath(const EntryLocation& entry) const;
    void inflateAhead(Source& source);
    static bool inflateWhole(Source& source, const EntryLocation& entry, Inflated& inflated);
    bool copyWhole(std::size_t index, std::FILE* out);
    std::unique_ptr<Inflated> takeFront();
    bool copyStream(const EntryLocation& entry, std::FILE* out);
    bool inflateInput(EntryOutput& output, bool& ended);

    const std::vector<EntryLocation>& entries_;
    std::uint64_t wholeEntryBytes_;
    // Large entries stream through the writer's own handle.
    Source source_;
    z_stream stream_{};
    bool streamReady_ = false;
    // Made with the first streamed entry: most archives have none.
    std::unique_ptr<unsigned char[]> blockIn_;
    std::unique_ptr<unsigned char[]> blockOut_;

    // The entries of the whole path in archive order; the workers take them
    // in turn, and their results wait in `ahead_` until written.
    std::vector<std::size_t> wholeEntries_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::size_t taken_ = 0;
    std::deque<std::unique_ptr<Inflated>> ahead_;
    std::uint64_t aheadBytes_ = 0;
    std::vector<std::unique_ptr<Source>> workerSources_;
    std::vector<std::thread> workers_;
};

}  // namespace tervalis
