#include "install/install_paths.h"

#include "platform/platform.h"

namespace tervalis {

std::string packagePath(const AppState& state, const PluginEntry& row) {
    return gamePath(state, "\\Installcache\\") + state.get(row.remoteFileName);
}

std::string keyFilePath(const AppState& state, const std::string& folder, const PluginEntry& row) {
    return gamePath(state, folder + "\\" + row.fileName);
}

}  // namespace tervalis
