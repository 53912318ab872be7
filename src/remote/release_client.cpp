/*
 * Fetches the latest release record over HTTP and turns it into the release that the application
 * state publishes. The parsed record takes one of two routes: without a required publisher key its
 * own body is the manifest, laid over a copy of the current release; with one, separately attached
 * files are checked first and fill an empty release. Both routes map asset addresses onto rows
 * only after the manifest has been applied, because the match is on the rows' file names.
 * Publishing comes last, so a refusal or an unreadable record leaves the current release standing.
 */
#include "remote/release_client.h"

#include <utility>

#include "remote/http_client.h"
#include "remote/manifest.h"
#include "remote/release_sequence.h"
#include "state/cache_files.h"

namespace tervalis {

namespace {

constexpr const char* kAcceptHeader =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/"
    "*;q=0.8,application/signed-exchange;v=b3;q=0.9";

}  // namespace

FetchOutcome fetchReleaseRecord(AppState& state, const RemoteSource& source,
                                const TransferLimits& limits, const StopToken& stop) {
    HttpReply reply;
    try {
        HttpClient client;
        reply = client.get(releaseRequestUrl(source), kAcceptHeader, limits,
                           [&stop] { return stop.requested(); });
    } catch (...) {
        appendLog(state, "获取api数据方法失败!");
        return endFetchWith(state, FetchStatus::RequestFailed);
    }
    // Both tests are needed: a transfer stopped or cut off after its headers can carry status 200
    // and still lack the rest of its body.
    if (!reply.complete || reply.status != 200) {
        appendLog(state, "获取api数据失败!连接返回代码:" + std::to_string(reply.status));
        return endFetchWith(state, FetchStatus::BadReply);
    }
    appendLog(state, "获取api数据成功");
    try {
        // Called only on the signed route and before applyReleaseRecord returns, so the references
        // it captures outlive it.
        const auto attachments = [&](const quicktype::Giteejson& record) {
            return downloadAttachments(record, limits, stop);
        };
        const AppliedRecord applied = applyReleaseRecord(state, reply.body, source, attachments);
        switch (applied.outcome) {
            case RecordOutcome::BadRecord:
                return endFetchWith(state, FetchStatus::BadRecord);
            case RecordOutcome::AttachmentsNotFetched:
                return endFetchWith(state, FetchStatus::BadReply);
            case RecordOutcome::Refused:
                return endFetchWith(state, FetchStatus::SignatureRefused, applied.refusal);
            // On the unsigned route a bad manifest has still published a release with its
            // addresses mapped, so it leaves by the same return as success; the status kept in the
            // state tells the two apart.
            case RecordOutcome::BadManifest:
            case RecordOutcome::Applied:
                break;
        }
    } catch (...) {
        appendLog(state, "解析获取的api数据失败!");
        return endFetchWith(state, FetchStatus::BadRecord);
    }
    // 0 from the fetch's start, or 201 when the manifest failed.
    return {state.fetchStatus, std::nullopt};
}

namespace {

AppliedRecord refused(AppState& state, const Error<ReleaseRefusal>& refusal) {
    appendLog(state, refusal.text);
    return {RecordOutcome::Refused, refusal.kind};
}

AppliedRecord applySignedRelease(AppState& state, const quicktype::Giteejson& record,
                                 const RemoteSource& source, const AttachmentsSource& attachments) {
    const auto fetched = attachments(record);
    if (!fetched) {
        if (const auto refusal = refusalOf(fetched.error().kind)) {
            return refused(state, {*refusal, fetched.error().text});
        }
        appendLog(state, fetched.error().text);
        return {RecordOutcome::AttachmentsNotFetched, std::nullopt};
    }
    const auto checked = checkSignedManifest(state, source.publisherKeys, *fetched);
    if (!checked) {
        return refused(state, checked.error());
    }
    Release release;
    // checkSignedManifest has already parsed this text as JSON, but applyManifest can still reject
    // it; nothing has been published by then.
    if (!applyManifest(state, release, checked->text)) {
        return refused(state, manifestRefusal(ReleaseRefusal::UnreadableManifest, "清单无法解析"));
    }
    applyAssetUrls(release, record, source.archiveUrl);
    // These four fields are what sequenceClaimOf reads to build the claim for recordSequence, so
    // they must be set before the release is moved into publish. The sequence file itself is not
    // written here.
    release.signedBy = checked->keyId;
    release.sequence = checked->sequence;
    release.manifestSha256 = checked->manifestSha256;
    release.carriedKeyIds = checked->carriedKeyIds;
    state.publish(std::move(release));
    appendLog(state, "签名清单校验通过:发布者公钥" + checked->keyId + ",发布序号" +
                         std::to_string(checked->sequence));
    appendLog(state, "解析获取的api数据完成");
    return {RecordOutcome::Applied, std::nullopt};
}

}  // namespace

AppliedRecord applyReleaseRecord(AppState& state, const std::string& text,
                                 const RemoteSource& source, const AttachmentsSource& attachments) {
    const auto record = parseReleaseRecord(text);
    if (!record) {
        appendLog(state, "解析获取的api数据失败!");
        return {RecordOutcome::BadRecord, std::nullopt};
    }
    if (source.publisherKeys.required) {
        return applySignedRelease(state, *record, source, attachments);
    }
    Release release = *state.release();
    const bool manifestApplied = applyManifest(state, release, record->body);
    applyAssetUrls(release, *record, source.archiveUrl);
    state.publish(std::move(release));
    appendLog(state, "解析获取的api数据完成");
    return {manifestApplied ? RecordOutcome::Applied : RecordOutcome::BadManifest, std::nullopt};
}

void applyAssetUrls(Release& release, const quicktype::Giteejson& record,
                    const std::string& archiveUrl) {
    for (const quicktype::Asset& asset : record.assets) {
        // The source archive, and an asset without a name, can match no row.
        if (asset.browser_download_url == archiveUrl || !asset.name) {
            continue;
        }
        // There is no break after a match: rows sharing a file name all get the address, and if
        // two assets share a name the later one wins. Rows without a match keep the address they
        // had.
        for (ReleaseRow& row : release.rows) {
            if (row.remoteFileName == *asset.name) {
                row.downloadUrl = asset.browser_download_url;
            }
        }
    }
}

}  // namespace tervalis
