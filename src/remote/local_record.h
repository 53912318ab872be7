#pragma once

#include <string>

#include "state/app_state.h"

namespace tervalis {

// The offline route: reads the release record the player saved as
// "\Installcache\data.txt" and applies it like a fetched one.
void loadLocalReleaseRecord(AppState& state, const std::string& archiveUrl);

}  // namespace tervalis
