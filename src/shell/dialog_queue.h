#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace tervalis {

// Message boxes that the window draws itself, one at a time in the order they
// were asked for. Any thread may ask. A background thread waits for the answer,
// as it would for a system box; the drawing thread cannot wait for its own next
// frame, so its boxes are queued and it goes on at once.
class DialogQueue {
  public:
    explicit DialogQueue(std::thread::id drawingThread = std::this_thread::get_id());

    // Message, question and message-then handlers that route here.
    platform::DialogHandler handler();

    struct Request {
        std::uint64_t id;
        std::string caption;
        std::string text;
        bool question;
    };
    // The box to draw now, if any.
    std::optional<Request> front() const;
    // The user closed the front box (`yes` answers a question; a message ignores
    // it): its waiter resumes and its follow-up runs on the calling thread.
    void answerFront(bool yes);
    // Every box closed as closing the window closes it: questions answered No.
    void answerAllAsClosed();
    // The window is gone: every box, waiting now or asked for from now on, is
    // answered as closing the window answers it.
    void closeForGood();

  private:
    struct Pending {
        Request request;
        bool answered = false;
        bool yes = false;
        std::function<void(bool yes)> after;
    };
    bool ask(const std::string& caption, const std::string& text, bool question,
             std::function<void(bool yes)> after);

    const std::thread::id drawingThread_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::deque<std::shared_ptr<Pending>> pending_;
    std::uint64_t nextId_ = 1;
    bool closed_ = false;
};

}  // namespace tervalis
