// parseReleaseRecord, then applyManifest and applyAssetUrls, on arbitrary text;
// the manifest reader also on the text itself. A manifest name that reaches a
// row must be a plain file name: it becomes a path in the cache folder.

#include <cstddef>
#include <cstdint>
#include <string>

#include "remote/manifest.h"
#include "remote/release_client.h"
#include "remote/release_record.h"
#include "sandbox.h"

namespace {

using namespace tervalis;

void checkRows(const AppState& state) {
    for (const PluginEntry& row : state.plugins) {
        const std::string name = state.get(row.remoteFileName);
        if (!name.empty() && !isPlainFileName(name)) {
            fuzz::fail("a row took the name " + name);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    AppState state;
    applyManifest(state, text);
    checkRows(state);
    if (const auto record = parseReleaseRecord(text)) {
        applyManifest(state, record->body);
        applyAssetUrls(state, *record, "https://gitee.com/o/r/repository/archive/v1");
        checkRows(state);
    }
    return 0;
}
