#include "remote/local_record.h"

#include <fstream>
#include <iterator>

#include "platform/platform.h"
#include "remote/manifest.h"
#include "remote/release_client.h"
#include "remote/release_record.h"

namespace tervalis {

void loadLocalReleaseRecord(AppState& state, const std::string& archiveUrl) {
    const std::string path = gamePath(state, "\\Installcache\\data.txt");
    std::ifstream in;
    if (platform::pathExists(path)) {
        in.open(path, std::ios::binary);
    }
    if (!in.is_open()) {
        appendLog(state, path);
        appendLog(state, "读取文件失败!");
        state.fetchStatus = 103;
        return;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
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
