#pragma once

#include "state/app_state.h"

namespace tervalis {

// An install or an uninstall holds its game folder: an operating-system lock
// on "\Installcache\install.lock" that a second run, in this process or
// another (a second window, the command line), cannot take, and that ends with
// the process. False, after a box and a log line, when another run holds the
// folder. A cache folder that cannot hold the lock file does not stop a run.
bool lockGameFolder(AppState& state);
// Releases what lockGameFolder took for this state; nothing when it holds none.
void unlockGameFolder(AppState& state);

}  // namespace tervalis
