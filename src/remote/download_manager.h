#pragma once

#include <cstdint>

#include "remote/http_client.h"
#include "state/app_state.h"

namespace tervalis {

struct DownloadLimits {
    TransferLimits transfer = kDownloadLimits;
    // A download is aborted once it passes twice its manifest size plus this
    // much: the size is a progress figure and may be stale, but a server that
    // keeps sending must not fill the disk.
    std::uint64_t slackBytes = std::uint64_t{64} << 20;
};

// Counts the selected rows (forcing the launcher d3d9 file on for launcher
// editions), sets busy and runs downloadAll on a detached thread.
void startDownloads(AppState& state, const DownloadLimits& limits = {});
// Keeps verified cache files, fetches the others one at a time, checks them, and
// starts the install routine when nothing failed. The cache file of a row that
// failed is removed.
void downloadAll(AppState& state, const DownloadLimits& limits = {});
// Fetches one row's package into the cache folder; fails at once when the cache
// file cannot be opened.
void downloadOne(AppState& state, PluginEntry& row, const DownloadLimits& limits = {});

}  // namespace tervalis
