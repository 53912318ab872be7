#include "shell/doctor_tab.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "shell/doctor_text.h"

namespace tervalis {

namespace {

// The pieces of a line between the places where it may be broken.
std::vector<std::string> breakablePieces(const std::string& line) {
    std::vector<std::string> pieces;
    std::string piece;
    const auto end = [&] {
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
            piece.clear();
        }
    };
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead < 0x80) {
            piece += line[i++];
            if (lead == ' ' || lead == '\\' || lead == '/') {
                end();
            }
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        end();
        piece = line.substr(i, length);
        end();
        i += length;
    }
    end();
    return pieces;
}

std::string clockText(const platform::LocalDate& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return text;
}

}  // namespace

std::string wrapToWidth(const std::string& text, float width,
                        const std::function<float(const std::string&)>& measure) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::string line =
            text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        // Continued lines start under the text of the first, past its "  - ".
        std::string indent(std::min(line.find_first_not_of(" -"), line.size()), ' ');
        if (measure(indent) * 2 > width) {
            indent.clear();
        }
        float used = 0.0f;
        bool lineStart = true;
        for (const std::string& piece : breakablePieces(line)) {
            // A blank at the end of a line may pass the edge: it is dropped there.
            const std::string seen =
                piece.back() == ' ' ? piece.substr(0, piece.size() - 1) : piece;
            const float pieceWidth = measure(seen);
            if (!lineStart && used + pieceWidth > width) {
                out.erase(out.find_last_not_of(' ') + 1);
                out += '\n' + indent;
                used = measure(indent);
            }
            lineStart = false;
            out += piece;
            used += piece.size() == seen.size() ? pieceWidth : measure(piece);
        }
        if (newline == std::string::npos) {
            break;
        }
        out += '\n';
        start = newline + 1;
    }
    return out;
}

DoctorReport doctorReportFor(const AppState& state, std::optional<ReleaseRefusal> refusal) {
    DoctorOptions options;
    options.today = platform::today();
    options.record = recordOfState(state, PackageRecord::Origin::ThisSession);
    options.refusal = refusal;
    return buildDoctorReport(state.gameDir, options);
}

DoctorTab::DoctorTab(Compute compute) : compute_(std::move(compute)) {}

void DoctorTab::shown(std::uint64_t folderChanges) {
    collect();
    if (!started_) {
        started_ = true;
        start(folderChanges);
    } else if (folderChanges != changesSeen_ && !job_) {
        stale_ = true;
        start(folderChanges);
    }
}

void DoctorTab::recheck(std::uint64_t folderChanges) {
    started_ = true;
    toTop_ = true;
    start(folderChanges);
}

void DoctorTab::start(std::uint64_t folderChanges) {
    collect();
    if (job_) {
        return;
    }
    changesSeen_ = folderChanges;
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
        job_.reset();
        stale_ = false;
        toTop_ = true;
        wrapStale_ = true;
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

const std::string& DoctorTab::wrapped(float width,
                                      const std::function<float(const std::string&)>& measure) {
    collect();
    if (wrapStale_ || width != wrappedWidth_) {
        wrapped_ = wrapToWidth(last_.text, width, measure);
        wrappedWidth_ = width;
        wrapStale_ = false;
    }
    return wrapped_;
}

}  // namespace tervalis
