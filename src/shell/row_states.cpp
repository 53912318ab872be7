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
    if (hasState(files, PlacedFileCheck::State::Unchecked)) {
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
    options.judgeRuntime = false;
    options.selection = rows;
    return buildDoctorReport(judging.gameDir, options);
}

}  // namespace

RowStates rowStatesOf(const DoctorReport& report) {
    RowStates states{};
    for (const RowCheck& row : report.rows) {
        if (row.row < kPluginCount && report.selected[row.row]) {
            states[row.row] = stateOf(row, report.packages);
        }
    }
    return states;
}

std::array<bool, kPluginCount> rowsThatCouldBeThere(const std::array<bool, kPluginCount>& ticked,
                                                    std::int32_t dxMode) {
    std::array<bool, kPluginCount> rows = ticked;
    for (std::size_t row = kArcdps + 1; row <= kLastArcdpsExtension; ++row) {
        rows[row] = rows[row] || ticked[kArcdps];
    }
    if (!ticked[kSweetFx]) {
        rows[kD912pxy] = rows[kD912pxy] || dxMode == 0;
        rows[kReshade] = true;
    }
    return rows;
}

RowJudging rowJudgingOf(const AppState& state) {
    return {state.gameDir, recordOfState(state, PackageRecord::Origin::ThisSession)};
}

RowStates judgeRows(const RowJudging& judging) {
    AppState saved;
    saved.gameDir = judging.gameDir;
    peekSettings(saved);
    std::array<bool, kPluginCount> ticked{};
    for (std::size_t row = 0; row < kPluginCount; ++row) {
        ticked[row] = saved.plugins[row].selected;
    }
    // Ticked rows as the saved choices place them; the others beside them, as
    // an earlier install may have left them.
    RowStates states = rowStatesOf(reportJudging(judging, ticked));
    const RowStates others =
        rowStatesOf(reportJudging(judging, rowsThatCouldBeThere(ticked, saved.dxMode)));
    for (std::size_t row = 0; row < kPluginCount; ++row) {
        if (!ticked[row]) {
            states[row] = others[row];
        }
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
    const auto release = state.release();
    const Key now{state.folderChanges.load(), release.get()};
    // A run under way changes the folder: its own bars say how far it is.
    quiet_ = state.busy || jobs.anyChanging();
    if (quiet_ || judging_ || judged_ == now) {
        return;
    }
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
    if (quiet_ || judging_ || !judged_) {
        return std::nullopt;
    }
    return states_;
}

}  // namespace tervalis
