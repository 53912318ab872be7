#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "state/app_state.h"

namespace tervalis {

// Brings the selection into line, as the main screen does every frame:
// extensions need arcdps; d912pxy only in DX9; SweetFX only in DX9 without
// arcdps, and never with d912pxy or ReShade.
void applySelectionRules(AppState& state);

// The rules a selection can break.
enum class SelectionRule {
    ExtensionNeedsArcdps,
    D912pxyNeedsDx9,
    SweetFxNeedsDx9,
    SweetFxExcludesArcdps,
    SweetFxExcludesD912pxyAndReshade,
};
// The first rule that ticking exactly `ticked` (by catalogue position) in the
// given DirectX mode would break; nothing when the selection stands as it is.
std::optional<SelectionRule> brokenSelectionRule(const std::vector<bool>& ticked,
                                                 std::int32_t dxMode);

// The compatibility warning a row's check box gives when a click ticks it
// (SCT and d912pxy); other rows give none.
void warnAfterTicking(std::size_t position);

}  // namespace tervalis
