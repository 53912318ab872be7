// tervalis-bench-download GAME NAME URL SIZE: one package download exactly as
// the download manager's worker does it, into GAME's cache folder.

#include <iostream>
#include <string>

#include "remote/download_manager.h"
#include "state/app_state.h"

using namespace tervalis;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: tervalis-bench-download GAME NAME URL SIZE\n";
        return 2;
    }
    static AppState state;
    state.gameDir = argv[1];
    PluginEntry& row = state.plugins[kArcdps];
    state.set(row.remoteFileName, std::string(argv[2]));
    state.set(row.downloadUrl, std::string(argv[3]));
    row.expectedSize = std::stoi(argv[4]);
    downloadOne(state, row);
    return row.downloadFailed ? 1 : 0;
}
