#include "remote/release_client.h"

#include <utility>

#include "remote/http_client.h"
#include "remote/manifest.h"
#include "state/detached.h"

namespace tervalis {

namespace {

constexpr const char* kAcceptHeader =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/"
    "*;q=0.8,application/signed-exchange;v=b3;q=0.9";

}  // namespace

void startReleaseFetch(AppState& state, RemoteSource source) {
    appendLog(state, "开始获取api数据");
    state.fetchStatus = 0;
    runDetached([&state, source = std::move(source)] { fetchReleaseRecord(state, source); });
}

void fetchReleaseRecord(AppState& state, const RemoteSource& source, const TransferLimits& limits) {
    HttpReply reply;
    try {
        HttpClient client;
        reply = client.get(releaseRequestUrl(source), kAcceptHeader, limits);
    } catch (...) {
        appendLog(state, "获取api数据方法失败!");
        state.fetchStatus = 101;
        return;
    }
    if (!reply.complete || reply.status != 200) {
        appendLog(state, "获取api数据失败!连接返回代码:" + std::to_string(reply.status));
        state.fetchStatus = 102;
        return;
    }
    appendLog(state, "获取api数据成功");
    try {
        const auto record = parseReleaseRecord(reply.body);
        if (!record) {
            appendLog(state, "解析获取的api数据失败!");
            state.fetchStatus = 103;
            return;
        }
        applyManifest(state, record->body);
        applyAssetUrls(state, *record, source.archiveUrl);
        appendLog(state, "解析获取的api数据完成");
    } catch (...) {
        appendLog(state, "解析获取的api数据失败!");
        state.fetchStatus = 103;
    }
}

void applyAssetUrls(AppState& state, const quicktype::Giteejson& record,
                    const std::string& archiveUrl) {
    for (const quicktype::Asset& asset : record.assets) {
        // The source archive, and an asset without a name, can match no row.
        if (asset.browser_download_url == archiveUrl || !asset.name) {
            continue;
        }
        for (PluginEntry& row : state.plugins) {
            if (state.get(row.remoteFileName) == *asset.name) {
                state.set(row.downloadUrl, asset.browser_download_url);
            }
        }
    }
}

}  // namespace tervalis
