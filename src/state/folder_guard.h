#pragma once

#include <array>
#include <optional>
#include <string>

#include "state/app_state.h"
#include "state/game_folder_lock.h"
#include "state/result.h"

namespace tervalis {

// Every folder beneath the game folder that an install, its cleanup, an
// uninstall, the removal of the addons folder or the add-on switch writes
// into or deletes from; the cache folder holds the settings, the lock and the
// packages. Folders an extraction makes beneath these are the extraction's to
// check.
// A copy in each file that uses it: as inline arrays of one type, this and
// kCacheOwnNames were put in sections of two kinds by MinGW, whose linker
// then found two definitions.
[[maybe_unused]] constexpr std::array kWrittenFolders = {
    "\\Installcache",
    "\\addons",
    "\\addons\\arcdps",
    "\\addons\\sct",
    "\\addons\\sct\\fonts",
    "\\addons\\peizi",
    "\\addons\\chajian",
    "\\addons\\d3d9_wrapper",
    "\\addons\\ReShade64",
    "\\addons\\d912pxy",
    "\\d912pxy",
    "\\bin64",
    "\\SweetFX",
    "\\bin64\\SweetFX",
    "\\reshade-shaders",
    "\\bin64\\reshade-shaders",
    "\\Installcache\\switched-off",
    "\\Installcache\\switched-off\\bin64",
};

// The first folder on the way to `folder` (relative, with backslashes) whose
// real path leads out of the game folder's: a link or junction to elsewhere,
// or one that leads nowhere. Its path relative to the game folder, so the link
// itself. A folder not made yet is judged by the part of its path that exists.
// Nothing when every part stays inside; links within the game folder, and a
// game folder reached through a link, are fine.
std::optional<std::string> outsideLinkOn(const AppState& state, const std::string& folder);

// Before a run changes anything: whether every one of kWrittenFolders at or
// beneath `scope` ("" for all) stays inside the game folder. When one leads out,
// an OutsideLink error with the link's path; the run must then touch nothing.
Result<void, LockRefusal> writtenFoldersStayInside(const AppState& state,
                                                   const std::string& scope = {});

}  // namespace tervalis
