#pragma once

#include <string>

#include "remote/http_client.h"
#include "remote/release_record.h"
#include "remote/remote_source.h"
#include "state/app_state.h"
#include "state/release.h"
#include "state/stop_token.h"

namespace tervalis {

// Requests the latest release record and publishes the release it makes.
// Failures go to the log and fetchStatus (101, 102, 103, 201), which is also
// the result; a reply whose body did not arrive whole, passed a limit or was
// stopped is a failed request (102) with the status that came.
FetchStatus fetchReleaseRecord(AppState& state, const RemoteSource& source,
                               const TransferLimits& limits = kReleaseRecordLimits,
                               const StopToken& stop = {});

enum class RecordOutcome { BadRecord, BadManifest, Applied };
// What a fetched record and the saved data.txt share: parse the record, apply
// its manifest, then its asset addresses to a copy of the current release,
// with the log lines of both routes, and publish the copy whole. A manifest
// that cannot be parsed leaves the rows' names as they were, and the assets
// are mapped onto those. A record that cannot be parsed changes nothing
// ("解析获取的api数据失败!").
RecordOutcome applyReleaseRecord(AppState& state, const std::string& text,
                                 const std::string& archiveUrl);

// Gives every row whose remote file name equals an asset's name that asset's
// address; the repository's source archive is never matched.
void applyAssetUrls(Release& release, const quicktype::Giteejson& record,
                    const std::string& archiveUrl);

}  // namespace tervalis
