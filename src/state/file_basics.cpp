#include "state/file_basics.h"

#include <functional>

#include "platform/platform.h"
#include "state/run_journal.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

// Each folder is named without a trailing separator: a journal record of
// "a/b/" would not read back as one this program writes.
void makeEachFolder(const std::string& path, const std::function<bool(const std::string&)>& make) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != platform::kSeparator) {
            continue;
        }
        const std::string prefix = path.substr(0, i);
        if (!platform::pathExists(prefix) && !make(prefix)) {
            return;
        }
    }
}

}  // namespace

void createDirectories(const std::string& path) {
    makeEachFolder(path, platform::makeDirectory);
}

void createDirectories(const RunContext& run, const std::string& path) {
    if (run.journal == nullptr) {
        createDirectories(path);
        return;
    }
    makeEachFolder(path,
                   [&run](const std::string& folder) { return run.journal->makeFolder(folder); });
}

// A link is deleted itself, whether or not it leads anywhere.
bool deleteFile(const RunContext& run, const std::string& path) {
    if (!platform::pathExists(path) && !platform::isLink(path)) {
        return true;
    }
    const bool deleted =
        run.journal != nullptr ? run.journal->removeFile(path) : platform::removeFile(path);
    // The path may end in a name from the manifest.
    appendLog(run.state, "删除" + escapeForDisplay(path) + (deleted ? "成功" : "失败"));
    return deleted;
}

}  // namespace tervalis
