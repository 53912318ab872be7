/*
 * Keeps the boxes asked for from different threads in one queue, which the window shows from the
 * front. ask() adds a box and, off the drawing thread, sleeps until answerFront() marks that box
 * answered; on the drawing thread it returns at once and leaves the follow-up in the queue. mutex_
 * guards the queue, the ids and closed_, and is never held while a follow-up runs.
 */
#include "shell/dialog_queue.h"

#include <utility>

namespace tervalis {

DialogQueue::DialogQueue(std::thread::id drawingThread) : drawingThread_(drawingThread) {}

// The handlers capture this, so the queue must outlive each copy of them.
platform::DialogHandler DialogQueue::handler() {
    platform::DialogHandler handler;
    handler.message = [this](const std::string& caption, const std::string& text) {
        ask(caption, text, false, nullptr);
    };
    handler.askYesNo = [this](const std::string& caption, const std::string& text) {
        return ask(caption, text, true, nullptr);
    };
    handler.messageThen = [this](const std::string& caption, const std::string& text,
                                 std::function<void()> after) {
        ask(caption, text, false, [after = std::move(after)](bool) { after(); });
    };
    handler.askYesNoThen = [this](const std::string& caption, const std::string& text,
                                  std::function<void(bool)> then) {
        ask(caption, text, true, std::move(then));
    };
    return handler;
}

// The drawing thread's own box is queued: a message shows on the next frame;
// a question cannot be answered before the caller needs it, so it is No, which
// keeps whatever is in place.
bool DialogQueue::ask(const std::string& caption, const std::string& text, bool question,
                      std::function<void(bool)> after) {
    auto pending = std::make_shared<Pending>();
    pending->request.caption = caption;
    pending->request.text = text;
    pending->request.question = question;
    const bool drawing = std::this_thread::get_id() == drawingThread_;
    if (drawing && question && !after) {
        return false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_) {
        // Unlocked first because the follow-up may ask for another box, and the mutex cannot be
        // locked twice by one thread.
        lock.unlock();
        if (after) {
            after(false);
        }
        return false;
    }
    pending->request.id = nextId_++;
    if (drawing) {
        pending->after = std::move(after);
        pending_.push_back(std::move(pending));
        return false;
    }
    pending_.push_back(pending);
    // notify_all wakes each waiter, so each checks its own box's flag and sleeps on if another was
    // answered.
    answered_.wait(lock, [&] { return pending->answered; });
    lock.unlock();
    if (after) {
        after(pending->yes);
    }
    return pending->yes;
}

std::optional<DialogQueue::Request> DialogQueue::front() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.empty()) {
        return std::nullopt;
    }
    return pending_.front()->request;
}

void DialogQueue::answerFront(bool yes) {
    std::function<void(bool)> after;
    bool answer = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_.empty()) {
            return;
        }
        std::shared_ptr<Pending> closed = std::move(pending_.front());
        pending_.pop_front();
        closed->answered = true;
        // A message reads as No whatever was passed in.
        closed->yes = closed->request.question && yes;
        answer = closed->yes;
        after = std::move(closed->after);
    }
    answered_.notify_all();
    if (after) {
        after(answer);
    }
}

void DialogQueue::answerAllAsClosed() {
    // A follow-up may queue a further box; the loop goes on until those are answered too.
    while (front()) {
        answerFront(false);
    }
}

void DialogQueue::closeForGood() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set before the queue is emptied: a box added afterwards would have nobody left to answer
        // it.
        closed_ = true;
    }
    answerAllAsClosed();
}

}  // namespace tervalis
