// The offline route on arbitrary data.txt bytes: it ends with status 0 or 103,
// and every name a row takes is a plain file name.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "remote/local_record.h"
#include "remote/manifest.h"
#include "sandbox.h"
#include "state/file_basics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tervalis;
    AppState state;
    state.gameDir = fuzz::sandbox();
    createDirectories(gamePath(state, "\\Installcache"));
    fuzz::writeBytes(gamePath(state, "\\Installcache\\data.txt"), data, size);
    loadLocalReleaseRecord(state, "https://gitee.com/o/r/repository/archive/v1");
    if (state.fetchStatus != FetchStatus::Fine && state.fetchStatus != FetchStatus::BadRecord) {
        fuzz::fail("status " + std::to_string(statusCode(state.fetchStatus)));
    }
    for (const PluginEntry& row : state.plugins) {
        const std::string name = state.get(row.remoteFileName);
        if (!name.empty() && !isPlainFileName(name)) {
            fuzz::fail("a row took the name " + name);
        }
    }
    return 0;
}
