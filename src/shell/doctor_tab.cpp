/*
 * Runs the folder check as a job and turns its latest result into what the tab draws. shown() and
 * recheck() lead to start(), whose job makes the report and its Chinese text; collect() moves a
 * finished run into last_, from which view(), copyText() and wrapped() read. They call collect()
 * first, so a finished run is taken by whichever comes next. The job touches no member: it works
 * on a copy of compute_ and hands its result back through wait().
 */
#include "shell/doctor_tab.h"

#include <cstdio>
#include <utility>

#include "platform/platform.h"
#include "shell/doctor_text.h"

namespace tervalis {

namespace {

std::string clockText(const platform::LocalDate& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return text;
}

}  // namespace

DoctorReport doctorReportFor(const AppState& state, std::optional<ReleaseRefusal> refusal) {
    DoctorOptions options;
    options.today = platform::today();
    options.record = recordOfState(state, PackageRecord::Origin::ThisSession);
    options.savedRecord = false;
    options.refusal = refusal;
    return buildDoctorReport(state.gameDir, options);
}

DoctorTab::DoctorTab(Compute compute, std::function<void()> reported)
    : compute_(std::move(compute)), reported_(std::move(reported)) {}

void DoctorTab::shown(std::uint64_t inputs) {
    collect();
    if (!started_) {
        started_ = true;
        start(inputs);
    } else if (inputs != changesSeen_ && !job_) {
        // Set for a moved count alone, so a first run or a pressed recheck shows the plain running
        // line.
        stale_ = true;
        start(inputs);
    }
}

void DoctorTab::recheck(std::uint64_t inputs) {
    started_ = true;
    toTop_ = true;
    start(inputs);
}

void DoctorTab::start(std::uint64_t inputs) {
    // A run that has ended but was not taken yet still fills job_ and would make the test below
    // drop this request.
    collect();
    if (job_) {
        return;
    }
    // Set after the return above: if the count goes from 4 to 5 during a run, 4 stays here and
    // shown() starts a new run once that one ends.
    changesSeen_ = inputs;
    // The check writes nothing, not even a log line: an error ends it with a
    // line where its report would have been, as does a job that cannot start.
    job_ = startJob<DoctorRun>(
        "检查",
        [compute = compute_](const StopToken&) {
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
        // Emptied before reported_ is called, so a view() made from there no longer says running.
        job_.reset();
        stale_ = false;
        toTop_ = true;
        if (reported_) {
            reported_();
        }
    }
}

DoctorTabView DoctorTab::view() {
    collect();
    DoctorTabView view;
    view.running = job_.has_value() || !started_;
    view.text = last_.text;
    view.toTop = std::exchange(toTop_, false);
    const std::string when =
        last_.report ? "(" + clockText(last_.report->madeAt) + ")" : std::string();
    if (view.running) {
        view.status = stale_ ? kDoctorStaleLine : kDoctorRunningLine;
    } else if (last_.report && !last_.report->inspected) {
        view.status = "无法检查游戏目录" + when;
    } else if (last_.report && !last_.report->problems.empty()) {
        view.status = "发现" + std::to_string(last_.report->problems.size()) + "个问题" + when;
    } else if (last_.report) {
        view.status = "没有发现问题" + when;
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

const std::string& DoctorTab::wrapped(float width, const TextMeasure& measure) {
    collect();
    return wrap_.at(last_.text, width, measure);
}

}  // namespace tervalis
