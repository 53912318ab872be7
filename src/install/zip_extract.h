#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state/app_state.h"
#include "state/file_basics.h"

namespace tervalis {

struct ExtractLimits {
    // The entries' declared sizes together. The largest package is tens of MiB
    // unpacked; 1 GiB leaves it room to grow and stops archives built to fill
    // the disk.
    std::uint64_t maxTotalBytes = std::uint64_t{1} << 30;
    // An entry whose sizes are both within this is inflated whole in memory,
    // ahead of the writer; a larger one streams in blocks. What waits to be
    // written is kept within twice this, so memory stays bounded.
    std::uint64_t wholeEntryBytes = std::uint64_t{4} << 20;
};

// Why an extraction failed: the box it calls for, and its log line.
struct ExtractFailure {
    std::string caption;
    std::string text;
    std::string logLine;
};

// Extracts every entry of the archive beneath `target` (which must exist), in
// archive order. A missing archive, an unreadable archive, one that fails its
// limits (checked before anything is written) or a failing entry ends it with
// its failure, for the caller to show. The process's current folder is left
// alone.
std::optional<ExtractFailure> extractArchive(const RunContext& run, const std::string& archive,
                                             const std::string& target,
                                             const ExtractLimits& limits = {});
// extractArchive with its failure's box, raised through the run's dialogs as the
// run reaches it, then its log line; false when it failed.
bool extractZip(const RunContext& run, const std::string& archive, const std::string& target,
                const ExtractLimits& limits = {});

}  // namespace tervalis
