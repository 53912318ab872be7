#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "install/install_plan.h"
#include "state/catalogue.h"

namespace tervalis {

// What the folder holds of d912pxy where this install places it: none, another
// build (replaced without asking), or the release's own build (the player is
// asked whether to reinstall it).
enum class D912pxyFound { None, Other, Current };

// What an install's lines and key files need of a release row.
struct PlanRow {
    std::string displayName;
    std::string fileName;
};

// Everything an install depends on, decided before its first step.
struct PlanInputs {
    bool troubleshoot = false;
    std::int32_t dxMode = 0;
    std::int32_t d912pxyProfile = 2;
    // A launcher edition of the client (not the overseas one).
    bool launcher = false;
    std::array<bool, kPluginCount> selected{};
    std::array<PlanRow, kPluginCount> rows;
    D912pxyFound d912pxy = D912pxyFound::None;
};

// The rows of the fixed catalogue.
std::array<PlanRow, kPluginCount> catalogueRows();

// The normal or the troubleshooting install for these inputs, from the cleanup
// to the removal of the temporary folders, following the placement tables.
InstallPlan buildInstallPlan(const PlanInputs& inputs);
// The uninstall: the widest cleanup, then the whole addons folder.
InstallPlan buildUninstallPlan();

}  // namespace tervalis
