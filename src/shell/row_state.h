#pragma once

#include <array>

#include "state/catalogue.h"

namespace tervalis {

// What a catalogue row's files in the game folder are, as the doctor finds them.
enum class RowState {
    // Not judged: the bar shows its own percentage.
    Unknown,
    NotInstalled,
    // There, but whether they are the latest cannot be told (no record, or
    // the package is not in the cache).
    Installed,
    Current,
    UpdateWaiting,
    // Files that are not the package's, or some of them missing.
    Mismatch,
    // There, while the loader's entry files wait in the switch folder.
    SwitchedOff,
    // The same, and an update waits: installing it switches the add-ons on.
    SwitchedOffUpdateWaiting,
};
using RowStates = std::array<RowState, kPluginCount>;

}  // namespace tervalis
