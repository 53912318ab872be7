/*
 * Looks for a folder the install would change but this user may not write in. The second function
 * builds the plan from the state and lists the packages it extracts; the first simulates that plan
 * on an image of the game folder and checks the folders it touches.
 */
#include "install/writable_folders.h"

#include <set>
#include <variant>

#include "install/addon_switch.h"
#include "install/dry_run.h"
#include "install/install_plan_builder.h"
#include "install/plan_executor.h"
#include "install/zip_listing.h"
#include "platform/platform.h"

namespace tervalis {

std::optional<std::string> folderThePlanCannotWrite(const std::string& gameDir,
                                                    const InstallPlan& plan,
                                                    const PackageEntries& entries) {
    const FolderImage before = readFolderImage(gameDir);
    std::set<std::string> folders;
    // Both answers are simulated because the question is still open; the set merges their folders
    // and sorts them, which fixes which one is returned first.
    for (const bool answer : {true, false}) {
        const FolderImage after = simulateFolder(plan, entries, before, answer);
        folders.insert(after.writtenIn.begin(), after.writtenIn.end());
    }
    for (const std::string& entry : switchedOffFiles(gameDir)) {
        const std::string waiting = switchedOffPath(entry);
        // Keeps what precedes the last backslash: \bin64\a.dll gives \bin64, and \a.dll gives the
        // empty string, the game folder.
        folders.insert(waiting.substr(0, waiting.rfind('\\')));
    }
    for (const std::string& folder : folders) {
        const std::string path = gameDir + platform::nativePath(folder);
        // A folder that does not exist yet is passed over.
        if (platform::isDirectory(path) && !platform::mayCreateFilesIn(path)) {
            return folder;
        }
    }
    return std::nullopt;
}

std::optional<std::string> folderTheInstallCannotWrite(const AppState& state,
                                                       const Release& release, bool troubleshoot) {
    const InstallPlan plan = buildInstallPlan(planInputsOf(state, release, troubleshoot));
    PackageEntries entries;
    for (const PlanStep& step : plan.steps) {
        const auto* extract = std::get_if<ExtractStep>(&step);
        // A row already listed is not read again.
        if (extract == nullptr || !entries[extract->row].empty()) {
            continue;
        }
        const PluginEntry& row = state.plugins[extract->row];
        const auto listed = zipEntries(packagePath(state, releaseRow(state, release, row)));
        // A package that cannot be listed adds no names.
        for (const ZipListedEntry& entry : listed.value_or(std::vector<ZipListedEntry>{})) {
            entries[extract->row].push_back(entry.name);
        }
    }
    return folderThePlanCannotWrite(state.gameDir, plan, entries);
}

}  // namespace tervalis
