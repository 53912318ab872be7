#pragma once

#include <functional>
#include <string>

#include "install/install_plan.h"
#include "install/install_plan_builder.h"
#include "install/install_result.h"
#include "state/app_state.h"
#include "state/file_basics.h"

namespace tervalis {

// The inputs of this state's install: its choices, its rows, and what the game
// folder holds of d912pxy where this install would place it.
PlanInputs planInputsOf(const AppState& state, const Release& release, bool troubleshoot);

// Performs the plan in the run's game folder, each change recorded in the
// run's journal when it has one: every line, box, question, pause and progress
// step as the plan orders them, each item reported through the log and the
// result.
InstallResult executePlan(const RunContext& run, const Release& release, const InstallPlan& plan);

// The normal and the troubleshooting install: planned from the state, then
// performed. They run on the install flow's thread once every package is in
// order.
InstallResult installPlugins(const RunContext& run, const Release& release);
InstallResult installPluginsTroubleshoot(const RunContext& run, const Release& release);
void uninstallPlugins(const RunContext& run);

// Extracts a row's package, the file its release names in the cache folder,
// as extractZip does, provided it is still the file this run's download
// verified: held open from the check to the end of the extraction (on Windows
// no one can replace it meanwhile), digested again when it is another file or
// was written since, and judged once more when the extraction is over. One
// that no longer matches fails with the line of a download that failed its
// check. A package the run did not verify is extracted as it is.
bool extractPackage(const RunContext& run, const Release& release, const PluginEntry& row,
                    const std::string& target);
// Up to 20 attempts: the file (a folder is none) found at once, or the action
// then a 100 ms pause.
bool waitForFile(const std::string& path, const std::function<void()>& action = {});

}  // namespace tervalis
