#pragma once

#include "remote/remote_source.h"
#include "state/app_state.h"
#include "state/settings.h"

namespace tervalis {

// What the two install buttons do: false when a run is already under way, or
// another run (another window, the command line) holds the game folder.
bool startInstall(AppState& state, SettingsStore& store, bool troubleshoot);
// The uninstall button's own steps, before uninstallPlugins runs: false when
// another run holds the game folder.
bool beginUninstall(AppState& state);
// The uninstall button: its steps, then uninstallPlugins on a detached thread.
bool startUninstall(AppState& state);
// A release-record fetch on the calling thread, logged like one started in the background.
void fetchReleaseRecordNow(AppState& state, const RemoteSource& source);

}  // namespace tervalis
