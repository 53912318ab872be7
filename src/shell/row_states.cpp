#include "shell/row_states.h"

#include <algorithm>
#include <utility>

#include "platform/platform.h"
#include "state/settings.h"

namespace tervalis {

namespace {

bool hasState(const std::vector<PlacedFileCheck>& files, PlacedFileCheck::State state) {
    return std::any_of(files.begin(), files.end(),
                       [state](const PlacedFileCheck& file) { return file.state == state; });
}

RowState stateOf(const RowCheck& row, const std::vector<PackageCheck>& packages) {
    const auto& files = row.files;
    if (files.empty() || std::all_of(files.begin(), files.end(), [](const PlacedFileCheck& file) {
            return file.state == PlacedFileCheck::State::Missing;
        })) {
        return RowState::NotInstalled;
    }
    if (hasState(files, PlacedFileCheck::State::Differs) ||
        hasState(files, PlacedFileCheck::State::Missing)) {
        return RowState::Mismatch;
    }
    if (hasState(files, PlacedFileCheck::State::Unchecked) ||
        hasState(files, PlacedFileCheck::State::Unreadable)) {
        return RowState::Installed;
    }
    const auto package =
        std::find_if(packages.begin(), packages.end(),
                     [&row](const PackageCheck& check) { return check.row == row.row; });
    if (package == packages.end()) {
        return RowState::Installed;
    }
    switch (package->state) {
        case PackageCheck::State::Current:
            return RowState::Current;
        case PackageCheck::State::UpdateWaiting:
            return RowState::UpdateWaiting;
        default:
            return RowState::Installed;
    }
}

DoctorReport reportJudging(const RowJudging& judging, const std::array<bool, kPluginCount>& rows) {
    DoctorOptions options;
    options.today = platform::today();
    options.record = judging.record;
    options.savedRecord = false;
    options.judgeRuntime = false;
    options.lookAtGame = false;
    options.probeLock = false;
    options.selection = rows;
    return buildDoctorReport(judging.gameDir, options);
}

}  // namespace

RowStates rowStatesOf(const DoctorReport& report) {
    RowStates states{};
    for (const RowCheck& row : report.rows) {
        if (row.row < kPluginCount && report.selected[row.row]) {
            states[row.row] = stateOf(row, report.packages);
            // Switched off, every add-on that is there is off, whichever
            // files of its own moved; an update that waits is worth the
            // install that switches them on.
            if (!report.switchedOff.empty() && states[row.row] != RowState::NotInstalled) {
                states[row.row] = states[row.row] == RowState::UpdateWaiting
                                      ? RowState::SwitchedOffUpdateWaiting
                                      : RowState::SwitchedOff;
            }
        }
    }
    return states;
}

RowJudging rowJudgingOf(const AppState& state) {
    return {state.gameDir, recordOfState(state, PackageRecord::Origin::ThisSession)};
}

RowStates judgeRows(const RowJudging& judging) {
    AppState saved;
    saved.gameDir = judging.gameDir;
    peekSettings(saved);
    using Rows = std::array<bool, kPluginCount>;
    Rows ticked{};
    for (std::size_t row = 0; row < kPluginCount; ++row) {
        ticked[row] = saved.plugins[row].selected;
    }
    // Ticked rows as the saved choices place them.
    RowStates states = rowStatesOf(reportJudging(judging, ticked));
    // The others as an earlier install may have left them: each family judged
    // as ticked beside the saved ticks, since ticking one moves another's files.
    const auto judgeUnticked = [&](Rows rows, std::size_t first, std::size_t last,
                                   bool sharedPlaces) {
        for (std::size_t row = first; row <= last; ++row) {
            rows[row] = true;
        }
        const RowStates judged = rowStatesOf(reportJudging(judging, rows));
        for (std::size_t row = first; row <= last; ++row) {
            if (!ticked[row]) {
                // Where others' files may stand in its places, only its own
                // package's files, told as such, say it is there.
                const bool told =
                    judged[row] == RowState::Current || judged[row] == RowState::UpdateWaiting;
                states[row] = sharedPlaces && !told ? RowState::NotInstalled : judged[row];
            }
        }
    };
    Rows family = ticked;
    family[kSweetFx] = false;
    judgeUnticked(family, kArcdps, kLastArcdpsExtension, false);
    // The graphics add-ons share the loading chain's places with each other,
    // the launcher's d3d9 file and SweetFX.
    if (!ticked[kSweetFx]) {
        judgeUnticked(ticked, saved.dxMode == 0 ? kD912pxy : kReshade, kReshade, true);
    }
    // SweetFX takes the places of the others, so it is judged alone.
    if (saved.dxMode == 0 && !ticked[kSweetFx]) {
        judgeUnticked(Rows{}, kSweetFx, kSweetFx, true);
    }
    return states;
}

std::optional<RowCaption> rowCaption(RowState state) {
    switch (state) {
        case RowState::NotInstalled:
            return RowCaption{"未安装", RowTone::Absent, 0.0f};
        case RowState::Installed:
            return RowCaption{"已安装", RowTone::Good, 1.0f};
        case RowState::Current:
            return RowCaption{"已是最新", RowTone::Good, 1.0f};
        case RowState::UpdateWaiting:
            return RowCaption{"可更新", RowTone::Waiting, 1.0f};
        case RowState::Mismatch:
            return RowCaption{"文件不符", RowTone::Wrong, 1.0f};
        case RowState::SwitchedOff:
            return RowCaption{"已停用", RowTone::Off, 1.0f};
        case RowState::SwitchedOffUpdateWaiting:
            return RowCaption{"已停用·可更新", RowTone::Waiting, 1.0f};
        case RowState::Unknown:
            break;
    }
    return std::nullopt;
}

RowStatesWatch::RowStatesWatch(Judge judge) : judge_(std::move(judge)) {}

void RowStatesWatch::follow(const AppState& state, RunningJobs& jobs) {
    if (judging_ && jobs.rowStates && jobs.rowStates->finished()) {
        states_ = jobs.rowStates->wait();
        judged_ = judging_;
        judging_.reset();
        jobs.rowStates.reset();
    }
    if (fetchEnd_.justEnded(jobs.fetch)) {
        lookAgain();
    }
    const auto release = state.release();
    const Key now{state.folderChanges.load(), release.get(), asked_};
    // A run under way changes the folder: its own bars say how far it is.
    quiet_ = state.busy || jobs.anyChanging();
    if (quiet_ || judging_ || judged_ == now) {
        return;
    }
    afterARun_ = !judged_ || judged_->folderChanges != now.folderChanges;
    release_ = release;
    judging_ = now;
    jobs.rowStates = startJob<RowStates>(
        "检查插件状态",
        [judging = rowJudgingOf(state), judge = judge_](const StopToken&) {
            return judge(judging);
        },
        [](const std::string&) { return RowStates{}; },
        [](const std::string&) { return RowStates{}; });
}

std::optional<RowStates> RowStatesWatch::states() const {
    if (quiet_ || !judged_ || (judging_ && afterARun_)) {
        return std::nullopt;
    }
    return states_;
}

}  // namespace tervalis
