#include "install/zip_entry_data.h"

#include <libdeflate.h>

#include <algorithm>

#include "platform/platform.h"

namespace tervalis {

namespace {

constexpr std::uint16_t kEncryptedFlag = 0x1;
constexpr std::size_t kBlock = 128 * 1024;

bool isDeflated(const EntryLocation& entry) {
    return entry.record.method == Z_DEFLATED;
}

// What both paths refuse before any size is used for a buffer: data that
// claims to reach past the archive's end is damaged, whatever it would inflate to.
bool canRead(const EntryLocation& entry, std::uint64_t archiveSize) {
    return entry.located && (entry.record.flags & kEncryptedFlag) == 0 &&
           (isDeflated(entry) || entry.record.method == 0) && entry.dataOffset <= archiveSize &&
           entry.record.compressedSize <= archiveSize - entry.dataOffset;
}

}  // namespace

// Counts, checks and writes the plain data of a streamed entry.
class EntryOutput {
  public:
    EntryOutput(const ZipRecord& record, std::FILE* file)
        : declared_(record.uncompressedSize), file_(file) {}

    bool write(const unsigned char* data, std::size_t size) {
        if (size > declared_ - written_) {
            return false;
        }
        written_ += size;
        crc_ = libdeflate_crc32(crc_, data, size);
        return std::fwrite(data, 1, size, file_) == size;
    }
    bool complete(std::uint32_t expectedCrc) const {
        return written_ == declared_ && crc_ == expectedCrc;
    }

  private:
    std::uint64_t declared_;
    std::uint64_t written_ = 0;
    std::uint32_t crc_ = 0;
    std::FILE* file_;
};

EntryDataReader::Source::~Source() {
    if (decompressor != nullptr) {
        libdeflate_free_decompressor(decompressor);
    }
}

EntryDataReader::EntryDataReader(const std::string& archive,
                                 const std::vector<EntryLocation>& entries,
                                 std::uint64_t wholeEntryBytes)
    : entries_(entries), wholeEntryBytes_(wholeEntryBytes), source_(archive) {
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        if (takesWholePath(entries_[index])) {
            wholeEntries_.push_back(index);
        }
    }
    if (wholeEntries_.empty()) {
        return;
    }
    for (std::size_t worker = 0; worker < kWorkers; ++worker) {
        workerSources_.push_back(std::make_unique<Source>(archive));
    }
    try {
        for (auto& source : workerSources_) {
            workers_.push_back(
                platform::startThread("解压", [this, &source] { inflateAhead(*source); }));
        }
    } catch (...) {
        // A worker that cannot start fails the extraction; one that did must
        // not outlive the reader.
        stopWorkers();
        throw;
    }
}

bool EntryDataReader::reads(const platform::FileIdentity& identity) const {
    if (source_.file.identity() != identity) {
        return false;
    }
    return std::all_of(workerSources_.begin(), workerSources_.end(),
                       [&identity](const std::unique_ptr<Source>& source) {
                           return source->file.identity() == identity;
                       });
}

EntryDataReader::~EntryDataReader() {
    stopWorkers();
    if (streamReady_) {
        inflateEnd(&stream_);
    }
}

void EntryDataReader::stopWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

bool EntryDataReader::takesWholePath(const EntryLocation& entry) const {
    return entry.record.compressedSize <= wholeEntryBytes_ &&
           entry.record.uncompressedSize <= wholeEntryBytes_;
}

bool EntryDataReader::copy(std::size_t index, std::FILE* out) {
    if (index >= entries_.size()) {
        return false;
    }
    const EntryLocation& entry = entries_[index];
    return takesWholePath(entry) ? copyWhole(index, out) : copyStream(entry, out);
}

// A worker's loop: takes the next entry of the whole path while what waits
// to be written stays within the budget, and inflates it.
void EntryDataReader::inflateAhead(Source& source) {
    // Each entry's cost is at most twice the whole path's limit: one such
    // entry always fits.
    const std::uint64_t budget = 2 * wholeEntryBytes_;
    for (;;) {
        Inflated* inflated = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto costOf = [this](std::size_t index) {
                const ZipRecord& record = entries_[index].record;
                return record.compressedSize +
                       (isDeflated(entries_[index]) ? record.uncompressedSize : 0);
            };
            changed_.wait(lock, [&] {
                return stopping_ || taken_ == wholeEntries_.size() ||
                       aheadBytes_ + costOf(wholeEntries_[taken_]) <= budget;
            });
            if (stopping_ || taken_ == wholeEntries_.size()) {
                return;
            }
            ahead_.push_back(std::make_unique<Inflated>());
            inflated = ahead_.back().get();
            inflated->index = wholeEntries_[taken_++];
            inflated->cost = costOf(inflated->index);
            aheadBytes_ += inflated->cost;
        }
        bool ok = false;
        try {
            ok = inflateWhole(source, entries_[inflated->index], *inflated);
        } catch (const std::bad_alloc&) {
            // The entry fails when its turn comes; nothing may leave this thread.
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            inflated->ok = ok;
            inflated->ready = true;
        }
        changed_.notify_all();
    }
}

bool EntryDataReader::inflateWhole(Source& source, const EntryLocation& entry, Inflated& inflated) {
    if (!canRead(entry, source.file.size())) {
        return false;
    }
    const auto packedSize = static_cast<std::size_t>(entry.record.compressedSize);
    const auto plainSize = static_cast<std::size_t>(entry.record.uncompressedSize);
    // Never empty: a zero-length entry still gets a pointer to hand over.
    inflated.packed.reset(new unsigned char[std::max<std::size_t>(packedSize, 1)]);
    unsigned char* packed = inflated.packed.get();
    if (!source.file.read(entry.dataOffset, packed, packedSize)) {
        return false;
    }
    inflated.data = packed;
    inflated.size = plainSize;
    if (!isDeflated(entry)) {
        return packedSize == plainSize &&
               libdeflate_crc32(0, packed, plainSize) == entry.record.crc;
    }
    if (source.decompressor == nullptr) {
        source.decompressor = libdeflate_alloc_decompressor();
        if (source.decompressor == nullptr) {
            return false;
        }
    }
    inflated.plain.reset(new unsigned char[std::max<std::size_t>(plainSize, 1)]);
    unsigned char* plain = inflated.plain.get();
    inflated.data = plain;
    std::size_t used = 0;
    std::size_t produced = 0;
    // Too much data gives an error; too little, fewer bytes produced; a stream
    // that ends early, fewer bytes used.
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        source.decompressor, packed, packedSize, plain, plainSize, &used, &produced);
    const bool ok = result == LIBDEFLATE_SUCCESS && used == packedSize && produced == plainSize &&
                    libdeflate_crc32(0, plain, plainSize) == entry.record.crc;
    // What waits to be written is only what is needed.
    inflated.packed.reset();
    return ok;
}

// Waits for the oldest entry the workers took, passing over the entries the
// writer did not ask for, and writes it.
bool EntryDataReader::copyWhole(std::size_t index, std::FILE* out) {
    for (;;) {
        std::unique_ptr<Inflated> front;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return !ahead_.empty() && ahead_.front()->ready; });
            if (ahead_.front()->index > index) {
                return false;
            }
            front = takeFront();
        }
        changed_.notify_all();
        if (front->index == index) {
            return front->ok && std::fwrite(front->data, 1, front->size, out) == front->size;
        }
    }
}

// Takes the oldest entry off the queue, and its cost off the budget; the
// caller holds the lock.
std::unique_ptr<EntryDataReader::Inflated> EntryDataReader::takeFront() {
    std::unique_ptr<Inflated> front = std::move(ahead_.front());
    ahead_.pop_front();
    aheadBytes_ -= front->cost;
    return front;
}

bool EntryDataReader::copyStream(const EntryLocation& entry, std::FILE* out) {
    if (!canRead(entry, source_.file.size())) {
        return false;
    }
    const bool deflated = isDeflated(entry);
    if (!blockIn_) {
        blockIn_.reset(new unsigned char[kBlock]);
        blockOut_.reset(new unsigned char[kBlock]);
    }
    if (deflated) {
        // One inflate state serves every streamed entry of the archive.
        const int ready =
            streamReady_ ? inflateReset(&stream_) : inflateInit2(&stream_, -MAX_WBITS);
        if (ready != Z_OK) {
            return false;
        }
        streamReady_ = true;
    }
    unsigned char* block = blockIn_.get();
    EntryOutput output(entry.record, out);
    bool ended = !deflated;
    std::uint64_t rest = entry.record.compressedSize;
    while (rest > 0 && !(deflated && ended)) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(rest, kBlock));
        if (!source_.file.read(entry.dataOffset + (entry.record.compressedSize - rest), block,
                               want)) {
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
    return ended && endsAtSize && output.complete(entry.record.crc);
}

// Inflates what the stream's input holds; false on damaged data or too much of it.
bool EntryDataReader::inflateInput(EntryOutput& output, bool& ended) {
    unsigned char* plain = blockOut_.get();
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
