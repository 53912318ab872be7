// The offline route on arbitrary data.txt bytes: it ends with status 0 or 103,
// every name a row takes passes checkRowNames, and every log line ends where
// its writer ended it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "manifest_checks.h"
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
    fuzz::writeBytes(cacheFilePath(state, kLocalRecordFileName), data, size);
    RemoteSource source;
    source.archiveUrl = "https://gitee.com/o/r/repository/archive/v1";
    loadLocalReleaseRecord(state, source);
    if (state.fetchStatus != FetchStatus::Fine && state.fetchStatus != FetchStatus::BadRecord) {
        fuzz::fail("status " + std::to_string(statusCode(state.fetchStatus)));
    }
    fuzz::checkRowNames(*state.release());
    fuzz::checkLogLines(state);
    return 0;
}
