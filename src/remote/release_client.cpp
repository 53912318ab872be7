/*
 * Fetches the latest release record over HTTP and turns it into a published release. The reply
 * must be whole and have status 200 before applyReleaseRecord parses it; the manifest in its body
 * then names the rows, and asset addresses are matched to those names. Each way out of the fetch
 * leaves its result in state.fetchStatus as well.
 */
#include "remote/release_client.h"

#include <utility>

#include "remote/http_client.h"
#include "remote/manifest.h"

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
    // Both tests are needed: a cut-off body can come with status 200, and an error page can arrive
    // whole.
    if (!reply.complete || reply.status != 200) {
        appendLog(state, "获取api数据失败!连接返回代码:" + std::to_string(reply.status));
        return endWith(state, FetchStatus::BadReply);
    }
    appendLog(state, "获取api数据成功");
    try {
        if (applyReleaseRecord(state, reply.body, source.archiveUrl) == RecordOutcome::BadRecord) {
            return endWith(state, FetchStatus::BadRecord);
        }
    } catch (...) {
        // applyReleaseRecord has already logged a BadRecord outcome, so this line is for
        // exceptions alone.
        appendLog(state, "解析获取的api数据失败!");
        return endWith(state, FetchStatus::BadRecord);
    }
    // 0 from the fetch's start, or 201 when the manifest failed.
    return state.fetchStatus;
}

RecordOutcome applyReleaseRecord(AppState& state, const std::string& text,
                                 const std::string& archiveUrl) {
    const auto record = parseReleaseRecord(text);
    if (!record) {
        appendLog(state, "解析获取的api数据失败!");
        return RecordOutcome::BadRecord;
    }
    // Work goes on in a copy, so an exception before publish leaves the current release in place.
    Release release = *state.release();
    // Must run before applyAssetUrls, which compares asset names with the remoteFileName values
    // written here.
    const bool manifestApplied = applyManifest(state, release, record->body);
    applyAssetUrls(release, *record, archiveUrl);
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
        // There is no break after a match: one asset can serve several rows, and of two assets
        // with the same name the later one's address stays.
        for (ReleaseRow& row : release.rows) {
            if (row.remoteFileName == *asset.name) {
                row.downloadUrl = asset.browser_download_url;
            }
        }
    }
}

}  // namespace tervalis
