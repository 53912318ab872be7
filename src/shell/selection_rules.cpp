#include "shell/selection_rules.h"

namespace tervalis {

void applySelectionRules(AppState& state) {
    const bool arcdps = state.plugins[kArcdps].selected;
    for (std::size_t position = kArcdps + 1; position <= kLastArcdpsExtension; ++position) {
        if (!arcdps) {
            state.plugins[position].selected = false;
        }
    }
    const bool dx9 = state.dxMode == 0;
    if (!dx9) {
        state.plugins[kD912pxy].selected = false;
    }
    if (!dx9 || arcdps || state.plugins[kD912pxy].selected || state.plugins[kReshade].selected) {
        state.plugins[kSweetFx].selected = false;
    }
}

}  // namespace tervalis
