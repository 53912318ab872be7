/*
 * Passes TCP connections on the loopback address to a target port, but holds them until the relay
 * is opened. An acceptor thread takes clients and gives each its own thread, which waits for the
 * opening, connects to the target and copies bytes both ways. The mutex guards the two flags that
 * steer these threads, and the socket loops poll with a timeout so that they notice the end.
 * Destruction raises the stop flag, wakes the held threads and joins them all.
 */
#include "held_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace tervalis::bench {

namespace {

// How often a thread waiting on a socket looks whether the relay is ending.
constexpr int kPollMilliseconds = 100;

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
// an error return, where SIGPIPE would by default end the whole process.
bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::send(fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

HeldRelay::HeldRelay(int targetPort) : target_(targetPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the socket has to be closed
        // here.
        if (listener_ >= 0) {
            ::close(listener_);
        }
        throw std::runtime_error("the relay cannot listen on 127.0.0.1");
    }
    // The socket was bound to port 0, which lets the system choose; getsockname has since filled
    // in the real port.
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the listener at once.
    acceptor_ = std::thread([this] { accept(); });
}

HeldRelay::~HeldRelay() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so a thread between testing the flags and going to sleep cannot
        // miss the wake-up.
        stopping_ = true;
    }
    changed_.notify_all();
    acceptor_.join();
    for (std::thread& connection : connections_) {
        connection.join();
    }
    ::close(listener_);
}

std::string HeldRelay::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void HeldRelay::open() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

bool HeldRelay::waitUntilOpen() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return open_ || stopping_; });
    // Stopping wins even if the relay was opened as well, and the caller then makes no connection.
    return !stopping_;
}

void HeldRelay::accept() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMilliseconds) == 1) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // Only this thread adds connections, and the destructor joins it first.
                connections_.emplace_back([this, client] { relay(client); });
            }
        }
    }
}

void HeldRelay::relay(int client) {
    // While held, the client is already connected and may send; its bytes wait in the socket
    // buffers until the copying starts.
    const int server = waitUntilOpen() ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    const sockaddr_in address = loopback(target_);
    if (server >= 0 &&
        ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        // Data read from one end goes to the entry with the same index here: side 0 reads the
        // client and writes to the server.
        const int other[2] = {server, client};
        int open = 2;
        while (open > 0) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_) {
                    break;
                }
            }
            if (::poll(ends, 2, kPollMilliseconds) <= 0) {
                continue;
            }
            for (int side = 0; side < 2; ++side) {
                // poll ignores negative descriptors, which is how a finished side drops out. A
                // hang-up or error also sets revents, and recv then reports it.
                if (ends[side].fd < 0 || ends[side].revents == 0) {
                    continue;
                }
                char buffer[16384];
                const ssize_t got = ::recv(ends[side].fd, buffer, sizeof buffer, 0);
                if (got > 0 && writeAll(other[side], buffer, got)) {
                    continue;
                }
                // This side is done sending: pass the end on and stop reading it.
                ::shutdown(other[side], SHUT_WR);
                // Only the reading stops; the socket stays open as the other side's target. If the
                // client finishes its request first, open falls from 2 to 1 and the answer still
                // flows back until the server ends too.
                ends[side].fd = -1;
                --open;
            }
        }
    }
    if (server >= 0) {
        ::close(server);
    }
    ::close(client);
}

}  // namespace tervalis::bench
