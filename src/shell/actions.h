#pragma once

#include "remote/remote_source.h"
#include "state/app_state.h"
#include "state/settings.h"

namespace tervalis {

// What the two install buttons do: false when a run is already under way.
bool startInstall(AppState& state, SettingsStore& store, bool troubleshoot);
// The uninstall button's own steps, before uninstallPlugins runs.
void beginUninstall(AppState& state);
// The uninstall button: its steps, then uninstallPlugins on a detached thread.
void startUninstall(AppState& state);
// A release-record fetch on the calling thread, logged like one started in the background.
void fetchReleaseRecordNow(AppState& state, const RemoteSource& source);

}  // namespace tervalis
