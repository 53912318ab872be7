#pragma once

#include <optional>
#include <string>

#include "state/app_state.h"
#include "state/game_folder_lock.h"
#include "state/result.h"

namespace tervalis {

// Tells the player why a run was refused: a box that says what to do, and a
// log line.
void reportRefusal(AppState& state, const Error<LockRefusal>& refusal);

// The game folder's lock for a run, or nothing after reportRefusal; `refusal`
// says why.
std::optional<GameFolderLock> lockGameFolder(AppState& state, LockRefusal* refusal = nullptr);

// Before a run changes anything: when one of kWrittenFolders at or beneath
// `scope` ("" for all) leads out of the game folder, reportRefusal names the
// link, `refusal` is set, and true. The run must then touch nothing.
bool refuseOutsideLink(AppState& state, LockRefusal* refusal = nullptr,
                       const std::string& scope = {});

}  // namespace tervalis
