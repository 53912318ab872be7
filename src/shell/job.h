#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/platform.h"
#include "state/app_state.h"
#include "state/stop_token.h"

namespace tervalis {

// A handle on one background job: whoever holds it can see whether the job has
// ended, wait for its result, and ask it to stop at its next step. The job
// itself runs on a detached thread, so dropping every handle (or closing the
// window) never waits for it.
template <typename Result>
class Job {
  public:
    Job() = default;

    bool finished() const {
        std::lock_guard<std::mutex> guard(record_->mutex);
        return record_->result.has_value();
    }
    // Waits for the end and gives the result.
    Result wait() const {
        std::unique_lock<std::mutex> lock(record_->mutex);
        record_->ended.wait(lock, [this] { return record_->result.has_value(); });
        return *record_->result;
    }
    // True when the job ended within the time.
    bool waitFor(std::chrono::milliseconds limit) const {
        std::unique_lock<std::mutex> lock(record_->mutex);
        return record_->ended.wait_for(lock, limit, [this] { return record_->result.has_value(); });
    }
    void requestStop() const { record_->stop.request(); }

  private:
    struct Record {
        std::mutex mutex;
        std::condition_variable ended;
        std::optional<Result> result;
        StopToken stop;
    };

    explicit Job(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    template <typename R>
    friend Job<R> startJob(AppState& state, std::string name,
                           std::function<R(const StopToken& stop)> body,
                           std::function<R(const std::string& error)> failed);

    std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

// The text of the exception being handled, for the log and the box.
std::string currentErrorText();
// The log line of a job that ended by an exception: "<name>意外中止:<error>".
void logJobFailure(AppState& state, const std::string& name, const std::string& error);

// Runs `body` as a job named `name` on a detached thread. Nothing it throws
// escapes: the error is logged with the job's name and `failed` turns it into
// the job's result (its box, its status). Whatever the body's closure holds
// (the busy flag, the game folder's lock) is given back when the body is done,
// before the result is published, so a caller that waits sees it free.
template <typename Result>
Job<Result> startJob(AppState& state, std::string name,
                     std::function<Result(const StopToken& stop)> body,
                     std::function<Result(const std::string& error)> failed) {
    Job<Result> job(std::make_shared<typename Job<Result>::Record>());
    auto run = [&state, name, body = std::move(body), failed = std::move(failed),
                record = job.record_]() mutable {
        std::optional<Result> result;
        try {
            result = body(record->stop);
        } catch (...) {
            const std::string error = currentErrorText();
            try {
                logJobFailure(state, name, error);
                result = failed(error);
            } catch (...) {
                result = Result{};
            }
        }
        body = nullptr;
        {
            std::lock_guard<std::mutex> guard(record->mutex);
            record->result = std::move(result);
        }
        record->ended.notify_all();
    };
    try {
        platform::startThread(name, std::move(run)).detach();
    } catch (...) {
        // No thread could be made: the body never ran, and what it held has
        // been given back with it.
        appendLog(state, currentErrorText());
        std::lock_guard<std::mutex> guard(job.record_->mutex);
        job.record_->result = Result{};
    }
    return job;
}

}  // namespace tervalis
