#pragma once

#include <functional>
#include <optional>

#include "remote/http_client.h"
#include "remote/release_record.h"
#include "remote/signed_manifest.h"
#include "state/stop_token.h"

namespace tervalis {

// Why a record's attachments were not had; the error's text is the log line.
// Attachments that are not there leave the release unsigned; attachments
// that could not be downloaded never arrived; one larger than the limits is
// the release's own, and fetching again brings it again.
enum class AttachmentFault { NotAttached, NotFetched, ManifestTooLarge, SignatureTooLarge };
// How the release is refused for the fault; nothing for one that is no
// refusal.
std::optional<ReleaseRefusal> refusalOf(AttachmentFault fault);

// Where a record's signed manifest and its signature come from: the release's
// assets, or copies the player saved.
using AttachmentsSource =
    std::function<Result<Attachments, AttachmentFault>(const quicktype::Giteejson& record)>;

// Fetches both attachments from the addresses the record's assets give them,
// each within `limits`.
Result<Attachments, AttachmentFault> downloadAttachments(const quicktype::Giteejson& record,
                                                         const TransferLimits& limits,
                                                         const StopToken& stop);

}  // namespace tervalis
