#include "remote/local_record.h"

#include <optional>
#include <utility>

#include "platform/platform.h"
#include "remote/http_client.h"
#include "remote/release_client.h"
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
        state.fetchStatus = FetchStatus::BadRecord;
        return;
    }
    std::string text = std::move(*read);
    // Notepad saves UTF-8 with a byte-order mark.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    if (applyReleaseRecord(state, text, archiveUrl) == RecordOutcome::BadRecord) {
        state.fetchStatus = FetchStatus::BadRecord;
        return;
    }
    // The saved record parsed: this route ends fine even after a bad manifest.
    state.fetchStatus = FetchStatus::Fine;
}

}  // namespace tervalis
