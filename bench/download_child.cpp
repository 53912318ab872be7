// tervalis-bench-download GAME NAME URL SIZE MD5 SHA256: one package fetched
// and verified into GAME's cache folder as an install run does it, by a
// release that names both digests: the cache checked, the transfer, the
// digests' verdict. The fixed pause before the
// verdict is no work and is not waited.

#include <iostream>
#include <string>

#include "platform/platform.h"
#include "remote/download_manager.h"
#include "state/app_state.h"

using namespace tervalis;

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: tervalis-bench-download GAME NAME URL SIZE MD5 SHA256\n";
        return 2;
    }
    static AppState state;
    state.gameDir = argv[1];
    for (PluginEntry& row : state.plugins) {
        row.selected = false;
    }
    state.plugins[kArcdps].selected = true;
    Release release;
    ReleaseRow& row = release.rows[kArcdps];
    row.remoteFileName = argv[2];
    row.downloadUrl = argv[3];
    row.expectedSize = std::stoi(argv[4]);
    row.expectedMd5 = argv[5];
    row.expectedSha256 = argv[6];
    state.publish(release);
    platform::setPauseFunction([](int) {});
    const DownloadResult result = downloadAll(state, *state.release());
    if (result.items != 1 || result.errors() != 0) {
        std::cerr << state.logFrom(0);
        return 1;
    }
    return 0;
}
