/*
 * Starts a program as a child process with its output going to a file, then polls until a
 * condition holds, the program ends or a limit passes. The waits for a window and its first frame
 * go through waitFor; waitForExit has its own loop, because there the program's end is the
 * success. Both report through whyNot, which also ends a program that still runs. They learn of
 * the end from running(), which keeps the code in exitCode_.
 */
#include "program_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "platform/platform.h"
#include "support/files.h"
#include "support/posix/child_run.h"
#include "support/posix/process_tree.h"
#include "window_driving.h"

namespace tervalis::test {

namespace {

using Clock = std::chrono::steady_clock;

// A file name for the current test's picture of a stuck screen.
std::string stuckPictureName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "stuck";
    if (test != nullptr) {
        name += std::string("-") + test->test_suite_name() + "." + test->name();
    }
    // Parameterised tests carry a slash, as in Suite.Name/0, which a path would read as a folder;
    // the picture is then stuck-Suite.Name_0.
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return name;
}

}  // namespace

ProgramRun::ProgramRun(XSession& x, const std::vector<std::string>& command,
                       const std::string& folder, const std::vector<std::string>& environment)
    : x_(x) {
    const std::string outputPath = capture_ / "\\output";
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Both output streams share one descriptor and so one file offset: neither overwrites what the
    // other wrote.
    pid_ = startChild({command, environment, folder, out, out});
    ::close(out);
}

ProgramRun::~ProgramRun() {
    end();
}

bool ProgramRun::running() {
    if (pid_ <= 0 || exitCode_) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) {
        return true;
    }
    // A child can be reaped only once, so its code is kept and later calls return at the first
    // check. An exit with 3 gives 3, an end by SIGTERM (15) gives 143.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

void ProgramRun::askToEnd() {
    // With pid_ still at -1, kill would signal every process the user may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
    }
}

void ProgramRun::end() {
    if (running()) {
        endProcessTree(pid_);
        // Set by hand, 128 + 9 = 137, so that running() returns false from here on without waiting
        // for the pid again.
        exitCode_ = 128 + SIGKILL;
    }
}

bool ProgramRun::waitFor(const std::function<bool()>& done, const std::string& what,
                         std::chrono::milliseconds limit) {
    const auto start = Clock::now();
    for (;;) {
        // Asked before the program and the limit are looked at, so even a limit of zero tries the
        // condition once.
        if (done()) {
            return true;
        }
        const auto waited = Clock::now() - start;
        if (!running() || waited >= limit) {
            ADD_FAILURE() << whyNot(what, waited);
            return false;
        }
        platform::nativePause(20);
    }
}

std::optional<XSession::WindowId> ProgramRun::waitForWindow(const std::string& title,
                                                            std::chrono::milliseconds limit) {
    std::optional<XSession::WindowId> window;
    waitFor([&] { return (window = x_.findWindow(title)).has_value(); },
            "a window titled \"" + title + "\"", limit);
    return window;
}

bool ProgramRun::waitForDrawing(XSession::WindowId window, std::chrono::milliseconds limit) {
    return waitFor([&] { return x_.hasDrawn(window); }, "the window's first frame", limit);
}

std::optional<int> ProgramRun::waitForExit(std::chrono::milliseconds limit) {
    const auto start = Clock::now();
    while (running()) {
        const auto waited = Clock::now() - start;
        if (waited >= limit) {
            ADD_FAILURE() << whyNot("the program's end", waited);
            return std::nullopt;
        }
        platform::nativePause(20);
    }
    return exitCode_;
}

std::string ProgramRun::output() const {
    return readFile(capture_ / "\\output");
}

std::string ProgramRun::whyNot(const std::string& what, Clock::duration waited) {
    std::ostringstream message;
    message << "waited " << std::chrono::duration<double>(waited).count() << " s for " << what
            << "; it did not happen";
    // The picture and titles come before end(), since the windows go with the program; the output
    // is read after it, when it is complete.
    if (running()) {
        const std::string picture = screenshotPath(stuckPictureName());
        message << "\nthe screen: "
                << (x_.screenshot(x_.screen(), picture) ? picture : "no picture could be taken");
        message << "\nwindows on the screen:";
        for (const std::string& title : x_.windowTitles()) {
            message << " \"" << title << "\"";
        }
        end();
        message << "\nthe program was still running and has been ended";
    } else {
        message << "\nthe program had ended with code " << *exitCode_;
    }
    message << "\nits output:\n" << output();
    return message.str();
}

}  // namespace tervalis::test
