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
    {
        std::lock_guard<std::mutex> guard(shared_->mutex);
        if (shared_->running) {
            return;
        }
        shared_->running = true;
    }
    // The worker owns what it touches: the window may close before it ends.
    // It catches everything itself and writes nothing, not even a log line,
    // so it needs none of the job runner's care. One that cannot start says
    // so where its report would have been.
    try {
        platform::startThread("检查", [shared = shared_, compute = compute_] {
            std::optional<DoctorReport> report;
            std::string text;
            try {
                report = compute();
                text = doctorText(*report, DoctorLanguage::Chinese);
            } catch (...) {
                text = "检查意外中止";
            }
            std::lock_guard<std::mutex> guard(shared->mutex);
            shared->report = std::move(report);
            shared->text = std::move(text);
            shared->running = false;
        }).detach();
    } catch (const platform::ThreadStartError& error) {
        std::lock_guard<std::mutex> guard(shared_->mutex);
        shared_->report.reset();
        shared_->text = error.what();
        shared_->running = false;
    }
}

DoctorTabView DoctorTab::view() const {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    DoctorTabView view;
    view.running = shared_->running || !started_;
    view.text = shared_->text;
    if (view.running) {
        view.status = kDoctorRunningLine;
    } else if (shared_->report && !shared_->report->inspected) {
        view.status = "无法检查游戏目录";
    } else if (shared_->report && !shared_->report->problems.empty()) {
        view.status = "发现" + std::to_string(shared_->report->problems.size()) + "个问题";
    } else if (shared_->report) {
        view.status = "没有发现问题";
    } else {
        view.status = shared_->text;
    }
    return view;
}

bool DoctorTab::working() const {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    return shared_->running;
}

std::string DoctorTab::copyText() const {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    return shared_->text;
}

}  // namespace tervalis
