#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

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

// How a child starts: its words (a name without a slash is looked for on the
// PATH), the variables added to this process's environment ("NAME=value"), the
// folder it starts in ("" for this one) and where its standard output and
// error go (-1 keeps this process's).
struct ChildStart {
    std::vector<std::string> command;
    std::vector<std::string> environment;
    std::string folder;
    int out = -1;
    int err = -1;
};

// Starts the child in a process group of its own, so that it and everything
// it starts can be ended together. Its pid, or -1 when it could not be forked.
pid_t startChild(const ChildStart& start);

// Reads `fd` (the child's output) until every writer has closed it, then reaps
// the child. At the limit the child and everything it started are ended
// instead, with what it wrote so far kept. Closes `fd`.
ChildOutput collectUntilEnd(pid_t child, int fd, std::chrono::milliseconds limit);

// Runs a shell command (`sh -c`) in a process group of its own and collects its
// standard output as collectUntilEnd does.
ChildOutput runShell(const std::string& command, std::chrono::milliseconds limit = kProgramLimit);

// Runs a program with a pseudo-terminal as its standard output and error, as a
// player at a terminal runs it, and collects what it writes there.
ChildOutput runOnTerminal(const std::vector<std::string>& command,
                          const std::vector<std::string>& environment,
                          std::chrono::milliseconds limit = kProgramLimit);

}  // namespace tervalis::test
