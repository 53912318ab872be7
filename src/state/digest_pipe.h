#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sha256.h"
#include "state/md5.h"

namespace tervalis {

// Enough for the hashing threads to keep up with a fast line, little enough to
// stay flat whatever the file's size.
inline constexpr std::size_t kDigestPipeBufferBytes = std::size_t{1} << 20;
inline constexpr std::size_t kDigestPipeBuffers = 4;

// The digest texts of one stream of bytes.
struct DigestTexts {
    std::string md5;
    // Empty where the pipe was not asked for it.
    std::string sha256;
};

// An MD5 digest, and where asked a SHA-256 beside it, taken on threads of their
// own while the caller goes on producing the bytes. Each digest has its thread,
// so the slower one alone sets the pace. The caller's pieces are copied into a
// ring of buffers; full ones go to the threads, and a buffer comes back to the
// caller once every thread is done with it. When every buffer is out the
// caller waits for one. Dropped without `finish`, the threads are told to stop
// and joined.
class DigestPipe {
  public:
    // Throws platform::ThreadStartError naming the thread that could not start,
    // or std::runtime_error when the SHA-256 cannot be set up.
    explicit DigestPipe(bool sha256 = false, std::size_t bufferBytes = kDigestPipeBufferBytes,
                        std::size_t bufferCount = kDigestPipeBuffers);
    ~DigestPipe();
    DigestPipe(const DigestPipe&) = delete;
    DigestPipe& operator=(const DigestPipe&) = delete;

    void update(const char* data, std::size_t size);
    // Hands over the last partial buffer and waits for the digests; call once.
    DigestTexts finish();

  private:
    void handOver();
    // The buffers handed over that every thread has hashed.
    std::uint64_t hashedByAll() const;
    template <class Digest>
    void hashBuffers(std::uint64_t& hashed, Digest& digest);
    void stopThreads();

    std::vector<std::vector<char>> buffers_;
    std::vector<std::size_t> filled_;
    // The caller's buffer; only the caller touches it.
    std::size_t head_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Counted from the start: buffer n lies in slot n % buffers_.size().
    std::uint64_t handedOver_ = 0;
    std::uint64_t md5Hashed_ = 0;
    std::uint64_t sha256Hashed_ = 0;
    bool ending_ = false;
    bool dropped_ = false;
    Md5 md5_;
    std::optional<platform::Sha256> sha256_;
    std::thread md5Thread_;
    std::thread sha256Thread_;
};

}  // namespace tervalis
