#pragma once

#include <functional>

namespace tervalis {

// Runs the body on a new detached thread. Nothing escapes the thread: an
// exception ends the body quietly instead of ending the process.
void runDetached(std::function<void()> body);

}  // namespace tervalis
