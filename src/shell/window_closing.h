#pragma once

#include <chrono>

#include "shell/dialog_queue.h"
#include "shell/doctor_tab.h"
#include "shell/running_jobs.h"

namespace tervalis {

// Closing the window while a run changes the game folder: the player is asked
// first; on Yes each run stops at its next step and puts the folder back, the
// boxes it waits in are answered as a close answers them, and the window ends
// once nothing changes the folder any more. All on the drawing thread.
class WindowClosing {
  public:
    // The window's close was pressed: true when the window may end at once.
    bool closePressed(const RunningJobs& jobs);
    // The system asked the program to end (a logout, a terminal): nobody is
    // there to answer, so each run stops and puts the folder back as after a
    // Yes. True when the window may end at once.
    bool endAsked(const RunningJobs& jobs);
    // Asked every frame: true once a stop the player agreed to has run its course.
    bool stopped(const RunningJobs& jobs, DialogQueue& dialogs);

  private:
    bool asking_ = false;
    bool stopping_ = false;
};

// The window is gone: every job it started is asked to stop; each box a job
// waits in, or asks for from now on, is answered as a close answers it; and
// the jobs, the check's among them, are waited for until `limit` has passed.
// True when all have ended, so that what they use may go.
bool endJobs(const RunningJobs& jobs, const DoctorTab& doctor, DialogQueue& dialogs,
             std::chrono::milliseconds limit);

inline constexpr const char* kCloseCaption = "正在安装或卸载!";
inline constexpr const char* kCloseQuestion =
    "安装或卸载正在进行中\r\n现在关闭会停止它,没有完成的改动会恢复原样\r\n是否关闭?";

}  // namespace tervalis
