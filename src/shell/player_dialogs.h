#pragma once

#include "state/file_basics.h"

namespace tervalis {

// A run's dialogs as the player meets them: through the dialog handler the
// program has set, the window's queue or the terminal's lines.
RunDialogs playerDialogs();

}  // namespace tervalis
