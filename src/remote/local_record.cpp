#include "remote/local_record.h"

#include <optional>
#include <utility>

#include "platform/platform.h"
#include "remote/http_client.h"
#include "remote/manifest.h"
#include "remote/release_client.h"
#include "remote/release_record.h"
#include "state/cache_files.h"

namespace tervalis {

void loadLocalReleaseRecord(AppState& state, const std::string& archiveUrl) {
    const std::string path = cacheFilePath(state, kLocalRecordFileName);
    // A folder of that name, a read error or a file far larger than any record
    // is a failed load like a missing file.
    std::optional<std::string> read;
    if (platform::pathExists(path)) {
        read = platform::readWholeFile(path, kReleaseRecordLimits.maxBodyBytes);
    }
    if (!read) {
        appendLog(state, path);
        appendLog(state, "读取文件失败!");
        state.fetchStatus = 103;
        return;
    }
    std::string text = std::move(*read);
    // Notepad saves UTF-8 with a byte-order mark.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    const auto record = parseReleaseRecord(text);
    if (!record) {
        appendLog(state, "解析获取的api数据失败!");
        state.fetchStatus = 103;
        return;
    }
    applyManifest(state, record->body);
    applyAssetUrls(state, *record, archiveUrl);
    appendLog(state, "解析获取的api数据完成");
    state.fetchStatus = 0;
}

}  // namespace tervalis
