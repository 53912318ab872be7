/*
 * Runs the folder check as a background job and turns its outcome into what the tab draws. start()
 * launches the job, collect() moves a finished result into last_, and view() and copyText() read
 * last_ after collecting. While a recheck runs, last_ still holds the previous run, so the old
 * text stays readable.
 */
#include "shell/doctor_tab.h"

#include <utility>

#include "platform/platform.h"
#include "shell/doctor_text.h"

namespace tervalis {

DoctorReport doctorReportFor(const AppState& state) {
    DoctorOptions options;
    options.today = platform::today();
    options.record = recordOfState(state, PackageRecord::Origin::ThisSession);
    return buildDoctorReport(state.gameDir, options);
}

DoctorTab::DoctorTab(Compute compute) : compute_(std::move(compute)) {}

void DoctorTab::shown() {
    if (!started_) {
        started_ = true;
        start();
    }
}

void DoctorTab::recheck() {
    started_ = true;
    start();
}

void DoctorTab::start() {
    // Collecting first frees job_ when a run has ended but was not yet taken; otherwise the test
    // below would refuse the new run.
    collect();
    if (job_) {
        return;
    }
    // The check writes nothing, not even a log line: an error ends it with a
    // line where its report would have been, as does a job that cannot start.
    job_ = startJob<DoctorRun>(
        "检查",
        [compute = compute_](const StopToken&) {
            // Works on a copy of compute_, so the job does not touch the DoctorTab.
            DoctorRun run;
            run.report = compute();
            run.text = doctorText(*run.report, DoctorLanguage::Chinese);
            return run;
        },
        [](const std::string&) {
            return DoctorRun{std::nullopt, "检查意外中止"};
        },
        [](const std::string& error) {
            return DoctorRun{std::nullopt, error};
        });
}

void DoctorTab::collect() {
    if (job_ && job_->finished()) {
        last_ = job_->wait();
        job_.reset();
    }
}

DoctorTabView DoctorTab::view() {
    collect();
    DoctorTabView view;
    view.running = job_.has_value() || !started_;
    view.text = last_.text;
    // An uninspected report is tested before its problems, since its empty list would read as no
    // problems found.
    if (view.running) {
        view.status = kDoctorRunningLine;
    } else if (last_.report && !last_.report->inspected) {
        view.status = "无法检查游戏目录";
    } else if (last_.report && !last_.report->problems.empty()) {
        view.status = "发现" + std::to_string(last_.report->problems.size()) + "个问题";
    } else if (last_.report) {
        view.status = "没有发现问题";
    } else {
        view.status = last_.text;
    }
    return view;
}

bool DoctorTab::working() const {
    return job_ && !job_->finished();
}

std::string DoctorTab::copyText() {
    collect();
    return last_.text;
}

}  // namespace tervalis
