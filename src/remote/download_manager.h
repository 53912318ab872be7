#pragma once

#include "remote/http_client.h"
#include "state/app_state.h"

namespace tervalis {

// Counts the selected rows (forcing the launcher d3d9 file on for launcher
// editions), sets busy and runs downloadAll on a detached thread.
void startDownloads(AppState& state, int stallSeconds = kDefaultStallSeconds);
// Keeps verified cache files, fetches the others one at a time, checks them, and
// starts the install routine when nothing failed.
void downloadAll(AppState& state, int stallSeconds = kDefaultStallSeconds);
// Fetches one row's package into the cache folder.
void downloadOne(AppState& state, PluginEntry& row, int stallSeconds = kDefaultStallSeconds);

}  // namespace tervalis
