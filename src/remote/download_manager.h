#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "remote/http_client.h"
#include "state/app_state.h"
#include "state/release.h"
#include "state/stop_token.h"

namespace tervalis {

struct DownloadLimits {
    TransferLimits transfer = kDownloadLimits;
    // A download is aborted once it passes twice its manifest size plus this
    // much: the size is a progress figure and may be stale, but a server that
    // keeps sending must not fill the disk.
    std::uint64_t slackBytes = std::uint64_t{64} << 20;
};

// How a download run ended: the selected rows, and the positions of those that
// failed their download or their digest check.
struct DownloadResult {
    int items = 0;
    std::vector<std::size_t> failedRows;
    bool stopped = false;

    int errors() const { return static_cast<int>(failedRows.size()); }
};

// Resets the progress counters for a run and counts its steps, forcing the
// launcher d3d9 file on for launcher editions.
void prepareDownloadRun(AppState& state);
// Keeps verified cache files, fetches the others one at a time, checks them,
// and logs the run's summary, all by the run's release. Each row whose file
// passed keeps the identity of the file its bytes were digested from; the
// install holds the package to it. The cache file of a row that failed is
// removed. A stop request is honoured between rows.
DownloadResult downloadAll(AppState& state, const Release& release, const StopToken& stop = {},
                           const DownloadLimits& limits = {});
// What one transfer left in the cache folder. The digests are taken from the
// bytes as they go to the file, so a fresh file needs no second reading.
struct DownloadedFile {
    // The transfer ended whole and the file was written and closed.
    bool complete = false;
    std::uint64_t bytes = 0;
    // Digest texts of those bytes; empty unless complete, the SHA-256 also
    // where the row names none.
    std::string md5;
    std::string sha256;
    // The file they were written to, as it was once they all were.
    std::optional<platform::FileIdentity> identity;
};

// Fetches one row's package, as `named` describes it, into the cache folder;
// not complete when the transfer failed, was stopped, or the cache file could
// not be written.
DownloadedFile downloadOne(AppState& state, const ReleaseRow& named, PluginEntry& row,
                           const DownloadLimits& limits = {}, const StopToken& stop = {});

}  // namespace tervalis
