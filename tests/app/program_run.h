#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "x_session.h"

namespace tervalis::test {

// How long anything the window program does may take. The limit only ends a
// run that hangs: a sanitizer build on a busy machine has been seen to need
// over a minute for its first frame, which normally comes within a second.
inline constexpr std::chrono::seconds kWindowLimit{180};

// A program started as a player starts it, from a folder of the test's choice
// and with added environment variables ("NAME=value"), its windows on the
// test's screen and its output in a file. It runs in a process group of its
// own; it and everything it started are ended when the object goes.
//
// What a test waits for while the program runs is waited for here, each wait
// with a limit. A wait that runs out, or a program that ends while it is
// awaited, fails the test with what a person needs to see why: a picture of
// the whole screen (its path), the titles of the windows on it (under Wine a
// box is a window titled with its caption) and the program's output (where
// the window program writes each box it draws as "CAPTION: TEXT"). A program
// that ran out is ended, so that the test's later waits fail at once instead
// of each waiting out its own limit.
class ProgramRun {
  public:
    ProgramRun(XSession& x, const std::vector<std::string>& command, const std::string& folder,
               const std::vector<std::string>& environment);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return pid_ > 0; }
    bool running();

    // Polls `done` until it holds: false, the test failed as above, when the
    // limit passes or the program ends first.
    bool waitFor(const std::function<bool()>& done, const std::string& what,
                 std::chrono::milliseconds limit = kWindowLimit);
    // The program's top-level window titled `title`, once it is mapped.
    std::optional<XSession::WindowId> waitForWindow(const std::string& title,
                                                    std::chrono::milliseconds limit = kWindowLimit);
    // The window has drawn its first frame.
    bool waitForDrawing(XSession::WindowId window, std::chrono::milliseconds limit = kWindowLimit);
    // The exit code once the program has ended (a signal gives 128 + its
    // number); nothing, the test failed as above, when it still ran at the limit.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = kWindowLimit);
    // Asks the program to end, as a session's logout or a terminal does
    // (SIGTERM to the program itself).
    void askToEnd();
    // What it wrote on standard output and standard error.
    std::string output() const;

  private:
    // Ends the program and everything it started; its output is then complete.
    void end();
    // The failure of a wait for `what`, with the screen as it is, then the
    // program ended.
    std::string whyNot(const std::string& what, std::chrono::steady_clock::duration waited);

    XSession& x_;
    TempDir capture_;
    int pid_ = -1;
    std::optional<int> exitCode_;
};

}  // namespace tervalis::test
