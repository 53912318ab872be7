#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tervalis::test {

struct Dialog {
    std::string caption;
    std::string text;
    bool question = false;
};

// Replaces the dialog handler while it lives: records every box, answers
// questions from a script (No when the script is empty).
class DialogRecorder {
  public:
    DialogRecorder();
    ~DialogRecorder();
    void answerNext(bool yes);
    std::vector<Dialog> dialogs() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Dialog> dialogs_;
    std::deque<bool> answers_;
};

// Replaces the pause function while it lives: records each pause, waits for none.
class PauseRecorder {
  public:
    PauseRecorder();
    ~PauseRecorder();
    std::vector<int> pauses() const;
    int total() const;

  private:
    mutable std::mutex mutex_;
    std::vector<int> pauses_;
};

}  // namespace tervalis::test
