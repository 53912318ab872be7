#pragma once

#include <functional>
#include <string>

namespace tervalis {

// A test's way into a job: called with the name of each step as the job
// reaches it ("fetch", "downloads", "install", "uninstall"), so a test can make one throw.
// Programs leave it empty; the test build of the command line sets it.
struct JobFaults {
    std::function<void(const std::string& step)> atStep;

    void reach(const std::string& step) const {
        if (atStep) {
            atStep(step);
        }
    }
};

}  // namespace tervalis
