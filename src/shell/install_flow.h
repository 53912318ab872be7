#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "install/install_result.h"
#include "remote/download_manager.h"
#include "remote/fetch_outcome.h"
#include "shell/job.h"
#include "shell/job_faults.h"
#include "state/app_state.h"
#include "state/fetch_status.h"
#include "state/game_folder_lock.h"
#include "state/settings.h"

namespace tervalis {

// How one press of an install button ended.
struct InstallFlowResult {
    DownloadResult downloads;
    // Present when the downloads were in order and the install ran.
    std::optional<InstallResult> install;
    // The text of the error that ended the run early, when one did.
    std::optional<std::string> error;
    bool stopped = false;
    // The install switched on from switched off, failed an item and was put
    // back whole: the folder is switched off as before.
    bool putBack = false;
    // The release had no package for a wanted row, or none at all.
    bool withoutRelease = false;
    // The release was refused as the run took it: its sequence no longer met
    // the file's (a newer one was taken since it was fetched), or the file
    // could not be read.
    std::optional<ReleaseRefusal> refusal;
    // A folder the run would write in that this user may not: nothing changed.
    std::optional<std::string> unwritableFolder;

    bool succeeded() const {
        return !error && !stopped && !putBack && install.has_value() && install->failedCount() == 0;
    }
};

struct InstallFlowOptions {
    DownloadLimits limits;
    JobFaults faults;
    // The fetch that was working when the button was pressed: the run waits
    // for the release it brings (or for a stop request, which ends the run)
    // before it takes the release it works with.
    std::optional<Job<FetchOutcome>> fetch;
    // Why the fetch that had ended when the button was pressed refused its
    // release, if it did.
    std::optional<ReleaseRefusal> refusal;
};

// What the two install buttons do, from the lock to the closing box. The run
// keeps the release it starts with to its end, and ends before anything is
// downloaded or deleted when that release lacks a package it needs, or its
// sequence no longer meets the kept ones, and before its first change in the
// game folder when one of the folders it writes in cannot be written by this
// user (a box names it). Nothing when a run is already under way here,
// another run (another window, the command line) holds the game folder, or a
// folder it writes in leads out of the game folder.
// `refusal` says why, when it is not null.
std::optional<Job<InstallFlowResult>> startInstall(AppState& state, SettingsStore& store,
                                                   bool troubleshoot,
                                                   const InstallFlowOptions& options = {},
                                                   LockRefusal* refusal = nullptr);

// Pressed while the add-ons are switched off, an install puts their entry
// files back, updated: the window asks first, the command line logs it.
inline constexpr const char* kUpdateAndSwitchOn = "将更新插件并重新启用";

// The closing box of an install and its log line: success, or the failed
// items, and whether the folder was put back as it was (`putBack`).
void reportInstallResult(AppState& state, const InstallResult& result, bool putBack = false);

}  // namespace tervalis
