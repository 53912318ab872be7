#pragma once

#include <optional>
#include <string>

#include "remote/fetch_outcome.h"
#include "remote/http_client.h"
#include "remote/release_attachments.h"
#include "remote/release_record.h"
#include "remote/remote_source.h"
#include "state/app_state.h"
#include "state/release.h"
#include "state/stop_token.h"

namespace tervalis {

// Requests the latest release record and publishes the release it makes.
// Failures go to the log and fetchStatus (101, 102, 103, 201, and 202 for a
// signed release refused), which is also the result's status, beside the
// refusal's kind; a reply whose body did not arrive whole, passed a limit or
// was stopped is a failed request (102) with the status that came. With a
// publisher key the release's attachments are fetched within the same limits,
// and one that cannot be fetched fails the request (102) too.
FetchOutcome fetchReleaseRecord(AppState& state, const RemoteSource& source,
                                const TransferLimits& limits = kReleaseRecordLimits,
                                const StopToken& stop = {});

enum class RecordOutcome { BadRecord, BadManifest, AttachmentsNotFetched, Refused, Applied };
struct AppliedRecord {
    RecordOutcome outcome;
    // Why, when the outcome is Refused.
    std::optional<ReleaseRefusal> refusal;
};
// What a fetched record and the saved data.txt share: parse the record, apply
// its manifest, then its asset addresses to a copy of the current release,
// with the log lines of both routes, and publish the copy whole. A manifest
// that cannot be parsed leaves the rows' names as they were, and the assets
// are mapped onto those. A record that cannot be parsed changes nothing
// ("解析获取的api数据失败!").
//
// With a publisher key the body's manifest is not read: the manifest is the
// signed one `attachments` gives, applied to an empty release so that no row
// keeps what an older one said; a refused one, or attachments that could not
// be had, change nothing (its line logged).
AppliedRecord applyReleaseRecord(AppState& state, const std::string& text,
                                 const RemoteSource& source, const AttachmentsSource& attachments);

// Gives every row whose remote file name equals an asset's name that asset's
// address; the repository's source archive is never matched.
void applyAssetUrls(Release& release, const quicktype::Giteejson& record,
                    const std::string& archiveUrl);

}  // namespace tervalis
