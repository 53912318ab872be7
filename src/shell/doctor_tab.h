#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/doctor_report.h"
#include "shell/job.h"
#include "shell/text_wrap.h"
#include "state/app_state.h"

namespace tervalis {

// The report of the window's own game folder, compared with the release the
// window holds (fetched, or a data.txt it loaded), as the rows are; with none,
// no package is called current or waiting. A release the fetch refused is one
// of its problems.
DoctorReport doctorReportFor(const AppState& state,
                             std::optional<ReleaseRefusal> refusal = std::nullopt);

// What the check tab shows this frame.
struct DoctorTabView {
    bool running = false;
    // A short line: running, or how many problems were found and when.
    std::string status;
    // The report in Chinese; empty until the first run ends.
    std::string text;
    // A report came in or a recheck was pressed since the last view: the text
    // starts again at its top.
    bool toTop = false;
};

inline constexpr const char* kDoctorRunningLine = "正在检查…";
inline constexpr const char* kDoctorStaleLine = "游戏目录有改动, 正在重新检查…";
inline constexpr const char* kDoctorRecheckButton = "重新检查";
inline constexpr const char* kDoctorCopyButton = "复制";

// What one run of the check leaves: the report and its text, or only a line
// that says why there is none.
struct DoctorRun {
    std::optional<DoctorReport> report;
    std::string text;
};

// The check tab's state: the report is computed by a job when the tab is first
// shown and on each recheck; the frame only reads what is done.
class DoctorTab {
  public:
    using Compute = std::function<DoctorReport()>;
    // `reported` is told, on the drawing thread, each time a report comes in.
    explicit DoctorTab(Compute compute, std::function<void()> reported = {});

    // Each frame the tab is drawn, with the count of the moments that make a
    // report stale (FolderViewInputs: a run's end, a release, a fetch's end):
    // the first frame starts a run, and so does the first after the count moved.
    void shown(std::uint64_t inputs);
    // The recheck button: a new run, unless one is under way.
    void recheck(std::uint64_t inputs);
    DoctorTabView view();
    // True while a job computes the report.
    bool working() const;
    // What the copy button puts on the clipboard: the report as the tab shows it.
    std::string copyText();
    // The run under way, if any: closing the window waits for it.
    const std::optional<Job<DoctorRun>>& job() const { return job_; }

    // The text cut into lines no wider than `width` by `measure`, kept until
    // the text or the width changes.
    const std::string& wrapped(float width, const TextMeasure& measure);

  private:
    void start(std::uint64_t inputs);
    // Takes the result of a run that has ended.
    void collect();

    Compute compute_;
    std::function<void()> reported_;
    std::optional<Job<DoctorRun>> job_;
    DoctorRun last_;
    bool started_ = false;
    // The count the report under way or last made saw.
    std::uint64_t changesSeen_ = 0;
    // The run under way replaces a report a run or put-back made stale.
    bool stale_ = false;
    bool toTop_ = false;
    WrappedText wrap_;
};

}  // namespace tervalis
