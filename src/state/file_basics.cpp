#include "state/file_basics.h"

#include "platform/platform.h"
#include "state/text_escape.h"

namespace tervalis {

void createDirectories(const std::string& path) {
    std::string prefix;
    for (std::size_t i = 0; i < path.size(); ++i) {
        prefix += path[i];
        if (path[i] != platform::kSeparator && i + 1 != path.size()) {
            continue;
        }
        if (!platform::pathExists(prefix) && !platform::makeDirectory(prefix)) {
            return;
        }
    }
}

bool deleteFile(AppState& state, const std::string& path) {
    if (!platform::pathExists(path)) {
        return true;
    }
    const bool deleted = platform::removeFile(path);
    // The path may end in a name from the manifest.
    appendLog(state, "删除" + escapeForDisplay(path) + (deleted ? "成功" : "失败"));
    return deleted;
}

}  // namespace tervalis
