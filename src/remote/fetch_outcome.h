#pragma once

#include <optional>

#include "remote/release_refusal.h"
#include "state/app_state.h"
#include "state/fetch_status.h"

namespace tervalis {

// How a fetch, or a read of the saved record, ended: the status fetchStatus
// is left at and, for a signed release that came whole and failed its check,
// why it was refused (the status is then SignatureRefused).
struct FetchOutcome {
    FetchStatus status = FetchStatus::Fine;
    std::optional<ReleaseRefusal> refusal;
};

// Leaves fetchStatus at `status` and gives the outcome.
inline FetchOutcome endFetchWith(AppState& state, FetchStatus status,
                                 std::optional<ReleaseRefusal> refusal = std::nullopt) {
    state.fetchStatus = status;
    return {status, refusal};
}

}  // namespace tervalis
