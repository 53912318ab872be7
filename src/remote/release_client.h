#pragma once

#include "remote/http_client.h"
#include "remote/release_record.h"
#include "remote/remote_source.h"
#include "state/app_state.h"

namespace tervalis {

// Logs the start, clears fetchStatus and runs fetchReleaseRecord on a detached thread.
void startReleaseFetch(AppState& state, RemoteSource source);
// Requests the latest release record and applies its manifest and asset addresses.
// Failures go to the log and fetchStatus (101, 102, 103); a reply whose body
// did not arrive whole or passed a limit is a failed request (102) with the
// status that came.
void fetchReleaseRecord(AppState& state, const RemoteSource& source,
                        const TransferLimits& limits = kReleaseRecordLimits);
// Gives every row whose remote file name equals an asset's name that asset's
// address; the repository's source archive is never matched.
void applyAssetUrls(AppState& state, const quicktype::Giteejson& record,
                    const std::string& archiveUrl);

}  // namespace tervalis
