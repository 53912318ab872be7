#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace tervalis::test {

// How long a program a test runs may take. A run normally ends within seconds;
// the limit only ends one that hangs (waiting on a box nobody answers, a stalled
// connection), and leaves room for a sanitizer build on a busy machine.
inline constexpr std::chrono::seconds kProgramLimit{120};

struct ChildOutput {
    // Nothing when the child was ended at the limit; a signal that ended it
    // gives 128 + its number.
    std::optional<int> exitCode;
    // Everything read from it, up to its end or the limit.
    std::string out;
};

// Reads `fd` (the child's output) until every writer has closed it, then reaps
// the child. At the limit the child and everything it started are ended
// instead, with what it wrote so far kept. Closes `fd`.
ChildOutput collectUntilEnd(pid_t child, int fd, std::chrono::milliseconds limit);

// Runs a shell command (`sh -c`) in a process group of its own and collects its
// standard output as collectUntilEnd does.
ChildOutput runShell(const std::string& command, std::chrono::milliseconds limit = kProgramLimit);

}  // namespace tervalis::test
