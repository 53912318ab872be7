#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/doctor_report.h"
#include "shell/job.h"
#include "state/app_state.h"

namespace tervalis {

// The report of the window's own game folder, compared with the record the
// window fetched at start, else with the saved data.txt.
DoctorReport doctorReportFor(const AppState& state);

// What the check tab shows this frame.
struct DoctorTabView {
    bool running = false;
    // A short line: running, or how many problems were found.
    std::string status;
    // The report in Chinese; empty until the first run ends.
    std::string text;
};

inline constexpr const char* kDoctorRunningLine = "正在检查…";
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
    explicit DoctorTab(Compute compute);

    // Each frame the tab is drawn: the first one starts a run.
    void shown();
    // The recheck button: a new run, unless one is under way.
    void recheck();
    DoctorTabView view();
    // True while a job computes the report.
    bool working() const;
    // What the copy button puts on the clipboard: the report as the tab shows it.
    std::string copyText();
    // The run under way, if any: closing the window waits for it.
    const std::optional<Job<DoctorRun>>& job() const { return job_; }

  private:
    void start();
    // Takes the result of a run that has ended.
    void collect();

    Compute compute_;
    std::optional<Job<DoctorRun>> job_;
    DoctorRun last_;
    bool started_ = false;
};

}  // namespace tervalis
