#pragma once

#include <cstdint>
#include <string>

#include "state/app_state.h"

namespace tervalis {

// Starts writing the log to "\Installcache\tervalis.log", the lines so far
// first, with the access token never written. A file past `earlierFromBytes`
// becomes "tervalis.old.log" first, while the game folder's lock is held so
// that a second program never renames under the first; when another holds
// it, the file is only appended to. False when the file cannot be opened (a
// folder that cannot be written), either name is anything but a plain file
// with no other name (a hard link),
// or it or the cache folder is a link that could lead out of the game folder:
// the log stays on the screen only.
bool keepLogFile(AppState& state, const std::string& secret,
                 std::uint64_t earlierFromBytes = std::uint64_t{1} << 20);

}  // namespace tervalis
