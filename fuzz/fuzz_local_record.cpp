// The offline route on arbitrary data.txt bytes: it ends with status 0 or 103,
// every name a row takes passes checkRowNames, and every log line ends where
// its writer ended it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "install/file_ops.h"
#include "manifest_checks.h"
#include "platform/platform.h"
#include "remote/local_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tervalis;
    AppState state;
    state.gameDir = fuzz::sandbox();
    createDirectories(gamePath(state, "\\Installcache"));
    fuzz::writeBytes(cacheFilePath(state, kLocalRecordFileName), data, size);
    loadLocalReleaseRecord(state, "https://gitee.com/o/r/repository/archive/v1");
    if (state.fetchStatus != 0 && state.fetchStatus != 103) {
        fuzz::fail("status " + std::to_string(state.fetchStatus.load()));
    }
    fuzz::checkRowNames(state);
    fuzz::checkLogLines(state);
    return 0;
}
