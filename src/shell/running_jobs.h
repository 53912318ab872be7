#pragma once

#include <optional>

#include "shell/actions.h"
#include "shell/install_flow.h"
#include "shell/job.h"

namespace tervalis {

// The last job of each kind that the window started, so the window learns from
// them, not from a flag, whether work is still going on.
struct RunningJobs {
    std::optional<Job<InstallFlowResult>> install;
    std::optional<Job<UninstallResult>> uninstall;
    std::optional<Job<FetchStatus>> fetch;

    bool anyWorking() const {
        return (install && !install->finished()) || (uninstall && !uninstall->finished()) ||
               (fetch && !fetch->finished());
    }
};

}  // namespace tervalis
