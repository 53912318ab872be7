#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/posix/child_run.h"
#include "support/wait.h"

namespace tervalis {
namespace {

using namespace std::chrono_literals;

// Gone, or ended and waiting for init to reap it.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t nameEnd = line.rfind(')');
    return nameEnd == std::string::npos || line.compare(nameEnd + 2, 1, "Z") == 0;
}

// A child that writes, starts a helper in a process group of its own (as
// `timeout` does for the program under Wine) and never ends: collecting it
// stops at the limit with what it wrote, and both are ended.
TEST(ChildRun, AChildThatNeverEndsIsEndedAtTheLimitWithItsHelpers) {
    int output[2];
    int ready[2];
    ASSERT_EQ(::pipe(output), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(output[0]);
        ::close(ready[0]);
        const char said[] = "started";
        const pid_t helper =
            ::write(output[1], said, sizeof said - 1) == sizeof said - 1 ? ::fork() : -1;
        if (helper == 0) {
            // Not ended by the hang-up its group gets once the child is gone.
            ::signal(SIGHUP, SIG_IGN);
            ::setpgid(0, 0);
            for (;;) {
                ::pause();
            }
        }
        if (::write(ready[1], &helper, sizeof helper) != sizeof helper) {
            ::_exit(1);
        }
        for (;;) {
            ::pause();
        }
    }
    ::close(output[1]);
    ::close(ready[1]);
    pid_t helper = 0;
    ASSERT_EQ(::read(ready[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
    ::close(ready[0]);

    const test::ChildOutput run = test::collectUntilEnd(child, output[0], 1ms);
    EXPECT_FALSE(run.exitCode);
    EXPECT_EQ(run.out, "started");
    EXPECT_TRUE(ended(child));
    EXPECT_TRUE(test::waitFor([&] { return ended(helper); }, "the helper's end"));
    if (!ended(helper)) {
        ::kill(helper, SIGKILL);
    }
}

TEST(ChildRun, AShellCommandGivesItsOutputAndExitCode) {
    const test::ChildOutput run = test::runShell("printf 'a\\nb'; exit 3");
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "a\nb");
}

}  // namespace
}  // namespace tervalis
