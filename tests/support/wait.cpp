/*
 * Looks at a condition again and again on the calling thread, and turns a timeout into both a test
 * failure and a false result.
 */
#include "support/wait.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace tervalis::test {

bool waitFor(const std::function<bool()>& done, const std::string& what,
             std::chrono::milliseconds limit, const std::function<void()>& eachPoll) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (eachPoll) {
            eachPoll();
        }
        if (done()) {
            return true;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        // Checked after the look at done, so even a limit of zero gives the condition one chance.
        if (waited >= limit) {
            ADD_FAILURE() << "waited " << std::chrono::duration<double>(waited).count() << " s for "
                          << what << "; it did not happen";
            return false;
        }
        platform::nativePause(5);
    }
}

}  // namespace tervalis::test
