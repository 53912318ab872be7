#include "remote/local_record.h"

#include <optional>
#include <utility>

#include "platform/platform.h"
#include "remote/http_client.h"
#include "remote/release_client.h"
#include "state/cache_files.h"

namespace tervalis {

std::optional<Attachments> savedAttachments(const AppState& state) {
    platform::PlainFileFault fault{};
    auto manifestText =
        platform::readPlainFile(cacheFilePath(state, kSavedManifestFileName), state.gameDir,
                                kReleaseRecordLimits.maxBodyBytes, fault);
    auto signatureText =
        platform::readPlainFile(cacheFilePath(state, kSavedSignatureFileName), state.gameDir,
                                kReleaseRecordLimits.maxBodyBytes, fault);
    if (!manifestText || !signatureText) {
        return std::nullopt;
    }
    return Attachments{std::move(*manifestText), std::move(*signatureText)};
}

FetchOutcome loadLocalReleaseRecord(AppState& state, const RemoteSource& source,
                                    const StopToken& stop) {
    const std::string path = cacheFilePath(state, kLocalRecordFileName);
    // A folder, a link or a pipe of that name, a read error or a file far
    // larger than any record is a failed load like a missing file.
    platform::PlainFileFault fault{};
    std::optional<std::string> read =
        platform::readPlainFile(path, state.gameDir, kReleaseRecordLimits.maxBodyBytes, fault);
    if (!read) {
        appendLog(state, path);
        appendLog(state, "读取文件失败!");
        return endFetchWith(state, FetchStatus::BadRecord);
    }
    std::string text = std::move(*read);
    // Notepad saves UTF-8 with a byte-order mark.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    const auto attachments =
        [&state,
         &stop](const quicktype::Giteejson& record) -> Result<Attachments, AttachmentFault> {
        if (auto saved = savedAttachments(state)) {
            return std::move(*saved);
        }
        return downloadAttachments(record, kReleaseRecordLimits, stop);
    };
    const AppliedRecord applied = applyReleaseRecord(state, text, source, attachments);
    switch (applied.outcome) {
        case RecordOutcome::BadRecord:
            return endFetchWith(state, FetchStatus::BadRecord);
        case RecordOutcome::AttachmentsNotFetched:
            return endFetchWith(state, FetchStatus::BadReply);
        case RecordOutcome::Refused:
            return endFetchWith(state, FetchStatus::SignatureRefused, applied.refusal);
        case RecordOutcome::BadManifest:
        case RecordOutcome::Applied:
            break;
    }
    // The saved record parsed: this route ends fine even after a bad manifest.
    return endFetchWith(state, FetchStatus::Fine);
}

}  // namespace tervalis
