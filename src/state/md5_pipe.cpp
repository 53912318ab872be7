/*
 * Computes an MD5 digest on a second thread while the caller keeps feeding bytes through update.
 * The caller fills the buffer at head_, handOver passes it on by raising handedOver_, and
 * hashBuffers digests from tail_ in the same order. One mutex guards that count and both flags,
 * and one condition variable wakes either side. No update may follow finish, which ends the
 * thread.
 */
#include "state/md5_pipe.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace tervalis {

// Zero arguments are raised to 1 so the ring is never empty. thread_ is declared last, so the
// other members exist before hashBuffers runs.
Md5Pipe::Md5Pipe(std::size_t bufferBytes, std::size_t bufferCount)
    : buffers_(std::max<std::size_t>(bufferCount, 1),
               std::vector<char>(std::max<std::size_t>(bufferBytes, 1))),
      filled_(buffers_.size(), 0),
      thread_(platform::startThread("MD5校验", [this] { hashBuffers(); })) {}

Md5Pipe::~Md5Pipe() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Md5Pipe::update(const char* data, std::size_t size) {
    while (size > 0) {
        std::vector<char>& buffer = buffers_[head_];
        const std::size_t piece = std::min(size, buffer.size() - filled_[head_]);
        std::memcpy(buffer.data() + filled_[head_], data, piece);
        filled_[head_] += piece;
        data += piece;
        size -= piece;
        if (filled_[head_] == buffer.size()) {
            handOver();
        }
    }
}

std::array<std::uint8_t, 16> Md5Pipe::finish() {
    if (filled_[head_] > 0) {
        handOver();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
    return digest_.finish();
}

void Md5Pipe::handOver() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++handedOver_;
    changed_.notify_all();
    head_ = (head_ + 1) % buffers_.size();
    // The next buffer may still be waiting for the thread.
    changed_.wait(lock, [this] { return handedOver_ < buffers_.size(); });
    filled_[head_] = 0;
}

void Md5Pipe::hashBuffers() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return handedOver_ > 0 || ending_ || dropped_; });
        // After finish the loop still drains the buffers handed over; a drop returns without
        // digesting them.
        if (dropped_ || handedOver_ == 0) {
            return;
        }
        const std::size_t size = filled_[tail_];
        // Hashing runs unlocked so the caller can fill other buffers; handedOver_ still counts
        // this one, which keeps it from being refilled.
        lock.unlock();
        digest_.update(buffers_[tail_].data(), size);
        lock.lock();
        tail_ = (tail_ + 1) % buffers_.size();
        --handedOver_;
        changed_.notify_all();
    }
}

}  // namespace tervalis
