/*
 * Hands a run the platform's message box and yes/no question.
 */
#include "shell/player_dialogs.h"

#include "platform/platform.h"

namespace tervalis {

RunDialogs playerDialogs() {
    return {platform::showMessageBox, platform::askYesNo};
}

}  // namespace tervalis
