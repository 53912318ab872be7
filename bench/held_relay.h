#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tervalis::bench {

// A TCP relay on 127.0.0.1 that holds every connection until it is opened,
// then passes the bytes both ways to a server on `targetPort`: a program's
// request is answered at the moment the benchmark chooses.
class HeldRelay {
  public:
    explicit HeldRelay(int targetPort);
    ~HeldRelay();
    HeldRelay(const HeldRelay&) = delete;
    HeldRelay& operator=(const HeldRelay&) = delete;

    std::string url() const;
    void open();

  private:
    void accept();
    void relay(int client);
    bool waitUntilOpen();

    int target_;
    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool stopping_ = false;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace tervalis::bench
