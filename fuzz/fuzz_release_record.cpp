// parseReleaseRecord, then applyManifest and applyAssetUrls, on arbitrary text;
// the manifest reader also on the text itself. A manifest name that reaches a
// row must be a plain file name that reaches none of the tool's own files and
// holds no control character (checkRowNames), and every log line ends where
// its writer ended it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "manifest_checks.h"
#include "remote/release_client.h"
#include "remote/release_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tervalis;
    const std::string text(reinterpret_cast<const char*>(data), size);
    AppState state;
    applyManifest(state, text);
    fuzz::checkRowNames(*state.release());
    if (const auto record = parseReleaseRecord(text)) {
        Release release = *state.release();
        applyManifest(state, release, record->body);
        applyAssetUrls(release, *record, "https://gitee.com/o/r/repository/archive/v1");
        fuzz::checkRowNames(release);
    }
    fuzz::checkLogLines(state);
    return 0;
}
