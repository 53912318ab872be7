/*
 * Splits a byte stream into a ring of buffers that one or two worker threads hash in the same
 * order. The caller fills the buffer at head_ without the lock, and handOver publishes it by
 * raising handedOver_. A worker then reads it unlocked too, which holds because a slot is not
 * refilled until each worker's own count has passed it. One mutex and one condition variable cover
 * those counts and the two ending flags.
 */
#include "state/digest_pipe.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace tervalis {

DigestPipe::DigestPipe(bool sha256, std::size_t bufferBytes, std::size_t bufferCount)
    : buffers_(std::max<std::size_t>(bufferCount, 1),
               std::vector<char>(std::max<std::size_t>(bufferBytes, 1))),
      filled_(buffers_.size(), 0) {
    if (sha256) {
        sha256_.emplace();
    }
    md5Thread_ = platform::startThread("MD5校验", [this] { hashBuffers(md5Hashed_, md5_); });
    if (!sha256_) {
        return;
    }
    try {
        sha256Thread_ =
            platform::startThread("SHA-256校验", [this] { hashBuffers(sha256Hashed_, *sha256_); });
    } catch (...) {
        // The MD5 thread is already running, and a constructor that throws gets no destructor
        // call, so it is joined here: destroying a joinable std::thread ends the process.
        stopThreads();
        throw;
    }
}

DigestPipe::~DigestPipe() {
    stopThreads();
}

void DigestPipe::stopThreads() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped_ = true;
    }
    changed_.notify_all();
    for (std::thread* thread : {&md5Thread_, &sha256Thread_}) {
        // Not joinable after finish, or where no SHA-256 was asked for.
        if (thread->joinable()) {
            thread->join();
        }
    }
}

void DigestPipe::update(const char* data, std::size_t size) {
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

DigestTexts DigestPipe::finish() {
    // Zero when the stream was empty or ended exactly on a buffer's end, as update hands over full
    // buffers itself.
    if (filled_[head_] > 0) {
        handOver();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    md5Thread_.join();
    if (sha256Thread_.joinable()) {
        sha256Thread_.join();
    }
    DigestTexts texts{md5Text(md5_.finish()), ""};
    if (sha256_) {
        texts.sha256 = platform::sha256Text(sha256_->finish());
    }
    return texts;
}

std::uint64_t DigestPipe::hashedByAll() const {
    return sha256_ ? std::min(md5Hashed_, sha256Hashed_) : md5Hashed_;
}

void DigestPipe::handOver() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++handedOver_;
    changed_.notify_all();
    // With four buffers and four handed over, head_ wraps to slot 0; the wait ends once buffer 0
    // is hashed by all, as 4 - 1 < 4.
    head_ = (head_ + 1) % buffers_.size();
    // The next buffer may still be waiting for a thread.
    changed_.wait(lock, [this] { return handedOver_ - hashedByAll() < buffers_.size(); });
    filled_[head_] = 0;
}

template <class Digest>
void DigestPipe::hashBuffers(std::uint64_t& hashed, Digest& digest) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return hashed < handedOver_ || ending_ || dropped_; });
        // ending_ alone does not stop a worker: it first hashes what was handed over. dropped_
        // leaves the rest unhashed.
        if (dropped_ || hashed == handedOver_) {
            return;
        }
        const std::size_t slot = static_cast<std::size_t>(hashed % buffers_.size());
        const std::size_t size = filled_[slot];
        lock.unlock();
        digest.update(buffers_[slot].data(), size);
        lock.lock();
        ++hashed;
        changed_.notify_all();
    }
}

}  // namespace tervalis
