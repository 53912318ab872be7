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

FetchStatus endWith(AppState& state, FetchStatus status) {
    state.fetchStatus = status;
    return status;
}

}  // namespace

FetchStatus fetchReleaseRecord(AppState& state, const RemoteSource& source,
                               const TransferLimits& limits, const StopToken& stop) {
    HttpReply reply;
    try {
        HttpClient client;
        reply = client.get(releaseRequestUrl(source), kAcceptHeader, limits,
                           [&stop] { return stop.requested(); });
    } catch (...) {
        appendLog(state, "获取api数据方法失败!");
        return endWith(state, FetchStatus::RequestFailed);
    }
    if (!reply.complete || reply.status != 200) {
        appendLog(state, "获取api数据失败!连接返回代码:" + std::to_string(reply.status));
        return endWith(state, FetchStatus::BadReply);
    }
    appendLog(state, "获取api数据成功");
    try {
        const auto attachments = [&](const quicktype::Giteejson& record) {
            return downloadAttachments(record, limits, stop);
        };
        switch (applyReleaseRecord(state, reply.body, source, attachments)) {
            case RecordOutcome::BadRecord:
                return endWith(state, FetchStatus::BadRecord);
            case RecordOutcome::Refused:
                return endWith(state, FetchStatus::SignatureRefused);
            case RecordOutcome::BadManifest:
            case RecordOutcome::Applied:
                break;
        }
    } catch (...) {
        appendLog(state, "解析获取的api数据失败!");
        return endWith(state, FetchStatus::BadRecord);
    }
    // 0 from the fetch's start, or 201 when the manifest failed.
    return state.fetchStatus;
}

namespace {

RecordOutcome applySignedRelease(AppState& state, const quicktype::Giteejson& record,
                                 const RemoteSource& source, const AttachmentsSource& attachments) {
    auto fetched = attachments(record);
    auto checked = fetched ? checkSignedManifest(state, source.publisherKeys, *fetched)
                           : Result<SignedManifest, ManifestRefusal>(fetched.error());
    if (!checked) {
        appendLog(state, checked.error().text);
        return RecordOutcome::Refused;
    }
    Release release;
    if (!applyManifest(state, release, checked->text)) {
        appendLog(state, manifestRefusal(ManifestRefusal::Content, "清单无法解析").text);
        return RecordOutcome::Refused;
    }
    applyAssetUrls(release, record, source.archiveUrl);
    release.signedBy = checked->keyId;
    release.sequence = checked->sequence;
    state.publish(std::move(release));
    appendLog(state, "签名清单校验通过:发布者公钥" + checked->keyId + ",发布序号" +
                         std::to_string(checked->sequence));
    appendLog(state, "解析获取的api数据完成");
    return RecordOutcome::Applied;
}

}  // namespace

RecordOutcome applyReleaseRecord(AppState& state, const std::string& text,
                                 const RemoteSource& source, const AttachmentsSource& attachments) {
    const auto record = parseReleaseRecord(text);
    if (!record) {
        appendLog(state, "解析获取的api数据失败!");
        return RecordOutcome::BadRecord;
    }
    if (source.publisherKeys.required) {
        return applySignedRelease(state, *record, source, attachments);
    }
    Release release = *state.release();
    const bool manifestApplied = applyManifest(state, release, record->body);
    applyAssetUrls(release, *record, source.archiveUrl);
    state.publish(std::move(release));
    appendLog(state, "解析获取的api数据完成");
    return manifestApplied ? RecordOutcome::Applied : RecordOutcome::BadManifest;
}

void applyAssetUrls(Release& release, const quicktype::Giteejson& record,
                    const std::string& archiveUrl) {
    for (const quicktype::Asset& asset : record.assets) {
        // The source archive, and an asset without a name, can match no row.
        if (asset.browser_download_url == archiveUrl || !asset.name) {
            continue;
        }
        for (ReleaseRow& row : release.rows) {
            if (row.remoteFileName == *asset.name) {
                row.downloadUrl = asset.browser_download_url;
            }
        }
    }
}

}  // namespace tervalis
