#pragma once

#include <cstddef>

#include "state/app_state.h"

namespace tervalis {

// Brings the selection into line, as the main screen does every frame:
// extensions need arcdps; d912pxy only in DX9; SweetFX only in DX9 without
// arcdps, and never with d912pxy or ReShade.
void applySelectionRules(AppState& state);

// The compatibility warning a row's check box gives when a click ticks it
// (SCT and d912pxy); other rows give none.
void warnAfterTicking(std::size_t position);

}  // namespace tervalis
