#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "state/app_state.h"
#include "state/file_basics.h"
#include "state/result.h"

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

// Why an extraction failed; the error's text names the archive or the entry,
// as a player may be shown it.
enum class ExtractFault {
    Missing,
    // Not a ZIP archive at all, or one beyond its limits.
    Unreadable,
    // An entry that could not be written.
    Entry,
    // The run was asked to stop between two entries.
    Stopped,
    // The archive opened is not the file that was verified.
    NotVerified,
};

// Extracts every entry of the archive beneath `target` (which must exist), in
// archive order. A missing archive, an unreadable archive, one that fails its
// limits (checked before anything is written), a failing entry or the run's
// request to stop ends it. The process's current folder is left alone. With
// `verified`, every handle on the archive must read the file of that identity
// (the one whose digests were checked) before anything is written: a file put
// in its place since is not extracted.
Result<void, ExtractFault> extractArchive(
    const RunContext& run, const std::string& archive, const std::string& target,
    const ExtractLimits& limits = {},
    const std::optional<platform::FileIdentity>& verified = std::nullopt);
// extractArchive with a failure's box, raised through the run's dialogs as the
// run reaches it, then its log line (a stop raises and logs nothing); false
// when it did not extract everything.
bool extractZip(const RunContext& run, const std::string& archive, const std::string& target,
                const ExtractLimits& limits = {},
                const std::optional<platform::FileIdentity>& verified = std::nullopt);

}  // namespace tervalis
