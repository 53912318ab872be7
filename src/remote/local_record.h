#pragma once

#include <optional>

#include "remote/fetch_outcome.h"
#include "remote/remote_source.h"
#include "remote/signed_manifest.h"
#include "state/app_state.h"
#include "state/stop_token.h"

namespace tervalis {

// The offline route: reads the release record the player saved as
// "\Installcache\data.txt" and applies it like a fetched one. With a publisher
// key, the signed manifest and its signature are the copies saved beside it
// when both are there, else those of the record's assets, fetched: this then
// needs the network, and runs as a job. The outcome's status is the one
// fetchStatus is left at.
FetchOutcome loadLocalReleaseRecord(AppState& state, const RemoteSource& source,
                                    const StopToken& stop = {});

// The signed manifest and its signature the player saved beside data.txt, when
// both are there and can be read.
std::optional<Attachments> savedAttachments(const AppState& state);

}  // namespace tervalis
