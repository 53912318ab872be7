#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/doctor_report.h"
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

// The check tab's state: the report is computed on a detached worker when the
// tab is first shown and on each recheck; the frame only reads what is done.
class DoctorTab {
  public:
    using Compute = std::function<DoctorReport()>;
    explicit DoctorTab(Compute compute);

    // Each frame the tab is drawn: the first one starts a run.
    void shown();
    // The recheck button: a new run, unless one is under way.
    void recheck();
    DoctorTabView view() const;
    // True while a worker computes the report.
    bool working() const;
    // What the copy button puts on the clipboard: the report as the tab shows it.
    std::string copyText() const;

  private:
    struct Shared {
        mutable std::mutex mutex;
        bool running = false;
        std::optional<DoctorReport> report;
        std::string text;
    };

    void start();

    Compute compute_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    bool started_ = false;
};

}  // namespace tervalis
