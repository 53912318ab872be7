/*
 * Builds the path where a row's key file is expected after extraction.
 */
#include "install/install_paths.h"

#include "platform/platform.h"

namespace tervalis {

std::string keyFilePath(const AppState& state, const std::string& folder, const PluginEntry& row) {
    return gamePath(state, folder + "\\" + row.fileName);
}

}  // namespace tervalis
