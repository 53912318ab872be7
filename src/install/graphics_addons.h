#pragma once

#include "install/install_result.h"
#include "state/app_state.h"

namespace tervalis {

// The graphics stage of the normal install: d912pxy, ReShade and SweetFX placed
// for the DirectX mode, the edition and the selection; unselected d912pxy and
// ReShade folders removed.
void installGraphicsAddons(AppState& state, const Release& release, InstallResult& result);
void installD912pxy(AppState& state, const Release& release, InstallResult& result);
void installReshade(AppState& state, const Release& release, InstallResult& result);
void installSweetFx(AppState& state, const Release& release, InstallResult& result);
// The troubleshooting install's ReShade step: ReShade as the game folder's dxgi.dll.
void installReshadeTroubleshoot(AppState& state, const Release& release, InstallResult& result);

}  // namespace tervalis
