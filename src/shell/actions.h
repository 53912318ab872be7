#pragma once

#include <cstdint>
#include <optional>

#include "remote/fetch_outcome.h"
#include "remote/remote_source.h"
#include "shell/job.h"
#include "shell/job_faults.h"
#include "state/app_state.h"
#include "state/fetch_status.h"
#include "state/game_folder_lock.h"

namespace tervalis {

struct UninstallResult {
    // The text of the error that ended the uninstall early, when one did.
    std::optional<std::string> error;
    // Asked to stop: the folder was put back as it was.
    bool stopped = false;
};

struct UninstallOptions {
    JobFaults faults;
};

// The uninstall button: its steps, then the uninstall as a job that holds the
// game folder until its closing box is answered. Nothing when another run
// holds the game folder, or a folder it deletes from leads out of it.
std::optional<Job<UninstallResult>> startUninstall(AppState& state,
                                                   const UninstallOptions& options = {},
                                                   LockRefusal* refusal = nullptr);

// "开始获取api数据", fetchStatus back to 0, then the fetch as a job whose value
// says how it ended and, for a release refused, why. The fetch holds neither
// busy nor the lock: it may run beside an install, which keeps the release it
// started with. Asked to stop, it ends within a second and publishes nothing.
Job<FetchOutcome> startReleaseFetch(AppState& state, const RemoteSource& source,
                                    const JobFaults& faults = {});

// The offline route of a build with a publisher key, which may need the
// network for the signed manifest: the saved data.txt read and applied as a
// job like the fetch.
Job<FetchOutcome> startLocalRecordLoad(AppState& state, const RemoteSource& source);

}  // namespace tervalis
