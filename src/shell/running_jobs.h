#pragma once

#include <chrono>
#include <optional>

#include "shell/actions.h"
#include "shell/addon_switch.h"
#include "shell/install_flow.h"
#include "shell/job.h"
#include "shell/row_state.h"
#include "state/game_record.h"

namespace tervalis {

// The last job of each kind that the window started, so the window learns from
// them, not from a flag, whether work is still going on.
struct RunningJobs {
    std::optional<Job<InstallFlowResult>> install;
    std::optional<Job<UninstallResult>> uninstall;
    std::optional<Job<FetchOutcome>> fetch;
    std::optional<Job<bool>> undo;
    std::optional<Job<SwitchOutcomeKind>> addonSwitch;
    // Judges the rows' states; it only reads the folder, so nothing waits for it
    // but the window's end.
    std::optional<Job<RowStates>> rowStates;
    // Compares Gw2-64.exe with its record; it only reads, like the above.
    std::optional<Job<std::optional<GameChange>>> gameChange;
    // Checks the folder once a damaged journal was set aside at start, and
    // shows what it found; it only reads.
    std::optional<Job<bool>> setAsideCheck;

    // The fetch changes no file: closing the window need not ask before it
    // ends.
    bool anyChanging() const {
        return (install && !install->finished()) || (uninstall && !uninstall->finished()) ||
               (undo && !undo->finished()) || (addonSwitch && !addonSwitch->finished());
    }
    bool anyWorking() const { return anyChanging() || (fetch && !fetch->finished()); }
    // The fetch an install pressed now waits for: the one still working. The
    // uninstall needs no release and never waits.
    std::optional<Job<FetchOutcome>> fetchToWaitFor() const {
        if (fetch && !fetch->finished()) {
            return fetch;
        }
        return std::nullopt;
    }
    // Why the last fetch's release was refused, once that fetch has ended so.
    std::optional<ReleaseRefusal> fetchRefusal() const {
        if (fetch && fetch->finished()) {
            return fetch->wait().refusal;
        }
        return std::nullopt;
    }
    // Each job that changes the game folder stops at its next step and puts
    // back what it changed.
    void stopChanging() const {
        if (install) {
            install->requestStop();
        }
        if (uninstall) {
            uninstall->requestStop();
        }
    }
    // Every job is asked to stop at its next step: those that change the
    // folder put back what they changed; the undo is a put-back and goes on.
    void stopAll() const {
        stopChanging();
        if (fetch) {
            fetch->requestStop();
        }
    }
    // True when every job has ended before `deadline`.
    bool endedBy(std::chrono::steady_clock::time_point deadline) const {
        return endedBy(install, deadline) && endedBy(uninstall, deadline) &&
               endedBy(fetch, deadline) && endedBy(undo, deadline) &&
               endedBy(addonSwitch, deadline) && endedBy(rowStates, deadline) &&
               endedBy(gameChange, deadline) && endedBy(setAsideCheck, deadline);
    }

  private:
    template <typename Result>
    static bool endedBy(const std::optional<Job<Result>>& job,
                        std::chrono::steady_clock::time_point deadline) {
        return !job || job->waitUntil(deadline);
    }
};

}  // namespace tervalis
