#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "state/md5.h"

namespace tervalis {

// Enough for the hashing thread to keep up with a fast line, little enough to
// stay flat whatever the file's size.
inline constexpr std::size_t kMd5PipeBufferBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMd5PipeBuffers = 4;

// An MD5 digest taken on a thread of its own while the caller goes on producing
// the bytes. The caller's pieces are copied into a ring of buffers; full ones go
// to the thread, and when every buffer is out the caller waits for one. Dropped
// without `finish`, the thread is told to stop and joined.
class Md5Pipe {
  public:
    explicit Md5Pipe(std::size_t bufferBytes = kMd5PipeBufferBytes,
                     std::size_t bufferCount = kMd5PipeBuffers);
    ~Md5Pipe();
    Md5Pipe(const Md5Pipe&) = delete;
    Md5Pipe& operator=(const Md5Pipe&) = delete;

    void update(const char* data, std::size_t size);
    // Hands over the last partial buffer and waits for the digest; call once.
    std::array<std::uint8_t, 16> finish();

  private:
    void handOver();
    void hashBuffers();

    std::vector<std::vector<char>> buffers_;
    std::vector<std::size_t> filled_;
    // The caller's buffer, and the oldest buffer handed over; only the caller
    // touches `head_`, only the thread touches `tail_`.
    std::size_t head_ = 0;
    std::size_t tail_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t handedOver_ = 0;
    bool ending_ = false;
    bool dropped_ = false;
    Md5 digest_;
    std::thread thread_;
};

}  // namespace tervalis
