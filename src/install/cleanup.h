#pragma once

#include "state/app_state.h"

namespace tervalis {

// Deletes the known add-on files from bin64, the game folder and addons\arcdps,
// then the known add-on folders (the d912pxy ones only while uninstalling).
void cleanupFiles(AppState& state);
// The uninstall's work: the widest cleanup, then the whole addons folder.
void uninstallPlugins(AppState& state);
// True when d912pxy is to be extracted now; false keeps the current copy in place.
bool confirmD912pxyReinstall(AppState& state, const Release& release);

}  // namespace tervalis
