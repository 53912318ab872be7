#pragma once

#include <sys/types.h>

namespace tervalis::test {

// Ends a child of this process together with everything it started, then reaps
// it: its process group, and every descendant, including those that moved to
// a group of their own (as `timeout` does for what it runs). Each one is stopped
// before the next are looked for, so none can start another or leave the tree
// for init while it is read.
void endProcessTree(pid_t child);

}  // namespace tervalis::test
