#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/doctor_report.h"
#include "shell/job.h"
#include "shell/row_state.h"
#include "shell/running_jobs.h"
#include "state/app_state.h"

namespace tervalis {

// Each row's state from a report that judged it as ticked; a row it did not
// judge is Unknown.
RowStates rowStatesOf(const DoctorReport& report);

// What the rows are judged by: the game folder and the record of the release
// the window holds (none: no row is told current or waiting, whatever data.txt
// may say). Values, so that a job judging them holds nothing of the window.
struct RowJudging {
    std::string gameDir;
    std::optional<PackageRecord> record;
};
RowJudging rowJudgingOf(const AppState& state);

// The states of the folder: ticked rows as the saved choices place them, the
// others as if they were ticked beside them (SweetFX alone); an unticked
// graphics add-on, whose places others' files may hold, is there only where
// its own package's files are told. Reads the folder; writes nothing.
RowStates judgeRows(const RowJudging& judging);

// A row's caption while nothing runs, and its colour.
// Waiting: something for the player to do (an update); Off: nothing wrong,
// only not loaded for now.
enum class RowTone { Good, Waiting, Off, Absent, Wrong };
struct RowCaption {
    const char* text;
    RowTone tone;
    // How full the bar is drawn.
    float fill;
};
std::optional<RowCaption> rowCaption(RowState state);

// The rows' states for the main screen: judged by a job at the first look,
// and again once a run or a put-back has ended, a release is in, a fetch has
// ended, or someone asks (the check tab's report, the window's focus
// regained: the player may have changed the folder meanwhile); never while a
// run changes the folder. Each frame only reads what is done.
class RowStatesWatch {
  public:
    using Judge = std::function<RowStates(const RowJudging&)>;
    explicit RowStatesWatch(Judge judge = judgeRows);

    // Once a frame, on the drawing thread.
    void follow(const AppState& state, RunningJobs& jobs);
    // The folder may have changed outside any run: judged again at the next frame.
    void lookAgain() { ++asked_; }
    // The states last judged; nothing while a run works, before the first
    // judging ends, or while a judging that a run's end asked for is under
    // way (its own bars say how the run ended meanwhile). Any other judging
    // keeps the last states on show until it is done.
    std::optional<RowStates> states() const;

  private:
    struct Key {
        std::uint64_t folderChanges = 0;
        const Release* release = nullptr;
        std::uint64_t asked = 0;
        bool operator==(const Key& other) const {
            return folderChanges == other.folderChanges && release == other.release &&
                   asked == other.asked;
        }
    };

    Judge judge_;
    std::optional<Key> judging_;
    std::optional<Key> judged_;
    RowStates states_{};
    bool quiet_ = false;
    bool afterARun_ = false;
    std::uint64_t asked_ = 0;
    EndWatch<decltype(RunningJobs::fetch)::value_type> fetchEnd_;
    // Keeps the release the key names alive, so its address names no other.
    std::shared_ptr<const Release> release_;
};

}  // namespace tervalis
