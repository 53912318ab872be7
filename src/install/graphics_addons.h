#pragma once

#include "state/app_state.h"

namespace tervalis {

// The graphics stage of the normal install: d912pxy, ReShade and SweetFX placed
// for the DirectX mode, the edition and the selection; unselected d912pxy and
// ReShade folders removed.
void installGraphicsAddons(AppState& state, int& failedItems);
void installD912pxy(AppState& state, int& failedItems);
void installReshade(AppState& state, int& failedItems);
void installSweetFx(AppState& state, int& failedItems);
// The troubleshooting install's ReShade step: ReShade as the game folder's dxgi.dll.
void installReshadeTroubleshoot(AppState& state, int& failedItems);

}  // namespace tervalis
