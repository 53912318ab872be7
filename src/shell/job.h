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
// itself runs on a detached thread, so dropping every handle never waits for
// it; whoever owns what the job uses waits for its end before letting that go.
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
        return waitUntil(std::chrono::steady_clock::now() + limit);
    }
    // True when the job ended before the time.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const {
        std::unique_lock<std::mutex> lock(record_->mutex);
        return record_->ended.wait_until(lock, deadline,
                                         [this] { return record_->result.has_value(); });
    }
    void requestStop() const { record_->stop.request(); }
    // Two handles on the same job.
    bool operator==(const Job& other) const { return record_ == other.record_; }

  private:
    struct Record {
        std::mutex mutex;
        std::condition_variable ended;
        std::optional<Result> result;
        StopToken stop;
    };

    explicit Job(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    template <typename R>
    friend Job<R> startJob(std::string name, std::function<R(const StopToken& stop)> body,
                           std::function<R(const std::string& error)> failed,
                           std::function<R(const std::string& error)> notStarted);

    std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

// Tells, once for each job a slot comes to hold, that the job has ended. On
// the thread that replaces the slot's job.
template <typename J>
class EndWatch {
  public:
    bool justEnded(const std::optional<J>& job) {
        if (!job || !job->finished() || (seen_ && *seen_ == *job)) {
            return false;
        }
        seen_ = job;
        return true;
    }

  private:
    std::optional<J> seen_;
};

// The text of the exception being handled, for the log and the box.
std::string currentErrorText();
// The log line of a job that ended by an exception: "<name>意外中止:<error>".
void logJobFailure(AppState& state, const std::string& name, const std::string& error);

// Runs `body` as a job named `name` on a detached thread. Nothing it throws
// escapes: `failed` turns the error into the job's result, on the job's
// thread; `notStarted` does the same, on the caller's, when no thread could be
// made. Whatever the functions' closures hold (the busy flag, the game
// folder's lock) is given back when the job is done, before the result is
// published, so a caller that waits sees it free and may let go of what the
// job used.
template <typename Result>
Job<Result> startJob(std::string name, std::function<Result(const StopToken& stop)> body,
                     std::function<Result(const std::string& error)> failed,
                     std::function<Result(const std::string& error)> notStarted) {
    Job<Result> job(std::make_shared<typename Job<Result>::Record>());
    auto run = [body = std::move(body), failed = std::move(failed),
                record = job.record_]() mutable {
        std::optional<Result> result;
        try {
            result = body(record->stop);
        } catch (...) {
            const std::string error = currentErrorText();
            try {
                result = failed(error);
            } catch (...) {
                result = Result{};
            }
        }
        body = nullptr;
        failed = nullptr;
        {
            std::lock_guard<std::mutex> guard(record->mutex);
            record->result = std::move(result);
        }
        record->ended.notify_all();
    };
    try {
        platform::startThread(name, std::move(run)).detach();
    } catch (...) {
        // The body never ran, and what it held has been given back with it.
        Result result = notStarted(currentErrorText());
        std::lock_guard<std::mutex> guard(job.record_->mutex);
        job.record_->result = std::move(result);
    }
    return job;
}

// A job that reports on the state's log: an error it throws is logged with the
// job's name before `failed` makes it the result (its box, its status), and a
// thread that cannot start is logged and leaves the default result.
template <typename Result>
Job<Result> startJob(AppState& state, std::string name,
                     std::function<Result(const StopToken& stop)> body,
                     std::function<Result(const std::string& error)> failed) {
    return startJob<Result>(
        name, std::move(body),
        [&state, name, failed = std::move(failed)](const std::string& error) {
            logJobFailure(state, name, error);
            return failed(error);
        },
        [&state](const std::string& error) {
            appendLog(state, error);
            return Result{};
        });
}

}  // namespace tervalis
