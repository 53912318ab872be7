#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace tervalis::test {

// Background runs in tests end within milliseconds; the limit only stops a run
// that hangs from holding the suite up.
inline constexpr std::chrono::seconds kWaitLimit{20};

// Polls `done` every few milliseconds (calling `eachPoll` before each look)
// until it holds or `limit` has passed. A run that never gets there fails the
// test with a line naming what was awaited.
bool waitFor(const std::function<bool()>& done, const std::string& what,
             std::chrono::milliseconds limit = kWaitLimit,
             const std::function<void()>& eachPoll = {});

}  // namespace tervalis::test
