#pragma once

#include <optional>
#include <string>

#include "install/expected_layout.h"
#include "install/install_plan.h"
#include "state/app_state.h"
#include "state/release.h"

namespace tervalis {

// The first folder, in path order, in which a run of the plan would make,
// write, rename or delete something while this user may not, as the system's
// permissions say (asked, never tried by writing); either answer to the
// plan's question counts, and so do the folders where switched-off entry
// files wait, which the run moves first. Relative, with backslashes ("" is
// the game folder); nothing when this user may write in every one. An install
// that meets one changes nothing and names it.
std::optional<std::string> folderThePlanCannotWrite(const std::string& gameDir,
                                                    const InstallPlan& plan,
                                                    const PackageEntries& entries);

// The same for the install this state would run now, from the packages in the
// cache that its extractions open.
std::optional<std::string> folderTheInstallCannotWrite(const AppState& state,
                                                       const Release& release, bool troubleshoot);

}  // namespace tervalis
