#pragma once

#include <atomic>
#include <memory>

namespace tervalis {

// A request to stop, made by whoever holds a job and looked at by the job
// between its steps. Copies share one request; a default token is never asked.
class StopToken {
  public:
    StopToken() : requested_(std::make_shared<std::atomic<bool>>(false)) {}

    void request() const { requested_->store(true); }
    bool requested() const { return requested_->load(); }

  private:
    std::shared_ptr<std::atomic<bool>> requested_;
};

}  // namespace tervalis
