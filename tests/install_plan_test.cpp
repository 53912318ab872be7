/*
 * Checks that an install and its prediction agree. A plan is built from the state, played on a
 * list of paths by simulatePlan and carried out in a real folder by executePlan, and the two
 * layouts are compared. To make them comparable, a packaged file's bytes spell its row and entry,
 * which folderLayout reads back into the terms the simulation uses. Two tests use handwritten
 * plans instead: one for stopping midway, one for files the system refuses to delete or overwrite,
 * which is simulated without touching a disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "install/expected_layout.h"
#include "install/placement.h"
#include "install/plan_executor.h"
#include "platform/platform.h"
#include "state/md5.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/release_edit.h"

namespace tervalis {
namespace {

// A file no package brought: the player's, named by its bytes.
constexpr std::size_t kPlayerFile = kPluginCount;

// Every package holds the names the steps use and one name of its own, which
// no step relies on but which lands where the package is extracted.
PackageEntries testEntries() {
    PackageEntries entries = namesTheStepsUse();
    for (std::size_t row = 0; row < kPluginCount; ++row) {
        // A row whose list is empty stays empty, so addPackages builds no archive for it.
        if (!entries[row].empty()) {
            entries[row].push_back("notes" + std::to_string(row) + ".txt");
        }
    }
    return entries;
}

// Each file's bytes name its package and entry.
std::string contentOf(std::size_t row, const std::string& entry) {
    // Row 3 with entry a.dll gives "3|a.dll". folderLayout splits at the first bar, so the row
    // number must come first.
    return std::to_string(row) + "|" + entry;
}

void addPackages(test::GameFixture& game, const PackageEntries& entries) {
    for (std::size_t row = 0; row < kPluginCount; ++row) {
        std::vector<test::ZipEntrySpec> files;
        for (const std::string& entry : entries[row]) {
            std::string name = entry;
            // Plans name entries with backslashes while zip entries use forward slashes. Only the
            // archive name is converted; the content keeps the plan's form so that it compares
            // equal later.
            std::replace(name.begin(), name.end(), '\\', '/');
            files.emplace_back(name, contentOf(row, entry));
        }
        if (!files.empty()) {
            game.addPackage(row, files);
        }
    }
}

using Placed = std::map<std::string, std::pair<std::size_t, std::string>>;

// Leaves out the third member of PlacedFile. It cannot be read back from a file on disk, where
// folderLayout just sets it to false, so comparing it would report differences that are not in the
// folder.
Placed placed(const Layout& layout) {
    Placed files;
    for (const auto& [path, file] : layout) {
        files[path] = {file.row, file.entry};
    }
    return files;
}

// The game folder's files outside the cache folder, by relative path with
// backslashes, each with the package and entry its bytes name.
Layout folderLayout(const test::GameFixture& game) {
    Layout layout;
    for (auto& [relative, content] : test::folderContents(game.dir.path())) {
        std::string path = "\\" + relative;
        std::replace(path.begin(), path.end(), '/', '\\');
        // Folders, cached packages and the game's executable are not files a plan places. Skipping
        // folders also means that a leftover empty folder goes unnoticed by the layout
        // comparisons. The rfind with position 0 tests whether the path starts with the cache
        // folder.
        if (content == "<folder>" || path.rfind("\\Installcache\\", 0) == 0 ||
            path == "\\Gw2-64.exe") {
            continue;
        }
        const auto cut = content.find('|');
        // No bar means a player's file: its whole text becomes the entry, under a row number one
        // past the last package. Player texts in these tests must therefore not contain a bar, or
        // they would be parsed as a package's file.
        if (cut == std::string::npos) {
            layout[path] = PlacedFile{kPlayerFile, content, false};
        } else {
            layout[path] =
                PlacedFile{std::stoul(content.substr(0, cut)), content.substr(cut + 1), false};
        }
    }
    return layout;
}

// The name only labels a failing case. The launcher flag is the opposite of the state's
// overseasClient.
struct Choices {
    std::string name;
    int dxMode;
    bool launcher;
    std::vector<std::size_t> selected;
    bool troubleshoot = false;
};

void choose(test::GameFixture& game, const Choices& c) {
    game.state.dxMode = c.dxMode;
    game.state.overseasClient = !c.launcher;
    // All rows are cleared first, so a second choice on the same fixture does not inherit the
    // selection of the first.
    for (PluginEntry& row : game.state.plugins) {
        row.selected = false;
    }
    for (std::size_t position : c.selected) {
        game.state.plugins[position].selected = true;
    }
}

// Runs the install the state asks for and checks that it left exactly what
// its plan, played on names from `before`, predicts.
void installAsPredicted(test::GameFixture& game, const PackageEntries& entries, bool troubleshoot,
                        bool reinstall = false) {
    // Read before the plan runs, because the simulation has to start from the folder as the
    // install finds it.
    const Layout before = folderLayout(game);
    const InstallPlan plan =
        buildInstallPlan(planInputsOf(game.state, *game.state.release(), troubleshoot));
    // Whether a question comes up depends on what the folder holds, so the plan itself is asked.
    // An answer is prepared only if it has a question.
    const bool asks = std::any_of(plan.steps.begin(), plan.steps.end(), [](const PlanStep& step) {
        return std::holds_alternative<QuestionStep>(step);
    });
    // Counted as a difference, since a fixture may already have dialogs from an earlier install.
    const std::size_t dialogsBefore = game.dialogs.dialogs().size();
    if (asks) {
        game.dialogs.answerNext(reinstall);
    }
    const InstallResult result = executePlan(game.run(), *game.state.release(), plan);
    EXPECT_EQ(result.failedItems, std::vector<std::string>{});
    // The simulation gets the same reinstall answer as the dialog; otherwise the two could take
    // different branches.
    EXPECT_EQ(placed(folderLayout(game)), placed(simulatePlan(plan, entries, before, reinstall)));
    // An unexpected dialog, such as an error message, fails here as well as a question that was
    // not shown.
    EXPECT_EQ(game.dialogs.dialogs().size() - dialogsBefore, asks ? 1u : 0u);
}

const std::vector<std::size_t> kEverything = {kArcdps, kSct, kD912pxy, kReshade, kSweetFx};
// Without ARCDPS, d912pxy is installed on its own under \d912pxy instead of as an add-on under
// \addons.
const std::vector<std::size_t> kGraphicsAlone = {kD912pxy, kReshade, kSweetFx};
const std::vector<std::size_t> kExtensionsAlone = {kSct, kReshade};

// Two modes, two clients and four selections make sixteen normal installs, with troubleshooting
// beside them.
std::vector<Choices> everyChoice() {
    std::vector<Choices> choices;
    for (const int dxMode : {0, 1}) {
        for (const bool launcher : {false, true}) {
            for (const auto& selected :
                 {std::vector<std::size_t>{}, kEverything, kGraphicsAlone, kExtensionsAlone}) {
                // The four selections have 0, 5, 3 and 2 rows, so the row count in the name is
                // enough to tell them apart. Mode 1 is shown as dx11, mode 0 as dx9.
                choices.push_back({"dx" + std::to_string(dxMode == 1 ? 11 : 9) +
                                       (launcher ? " launcher" : " overseas") + " with " +
                                       std::to_string(selected.size()) + " rows",
                                   dxMode, launcher, selected});
            }
        }
        choices.push_back({"troubleshooting", 1, false, {kArcdps, kSct, kReshade}, true});
    }
    return choices;
}

TEST(InstallPlan, FreshFolderGetsExactlyThePredictedLayout) {
    const PackageEntries entries = testEntries();
    for (const Choices& c : everyChoice()) {
        SCOPED_TRACE(c.name);
        // A new fixture for each choice keeps files of one install out of the next, so the folder
        // really starts without plug-ins.
        test::GameFixture game;
        addPackages(game, entries);
        choose(game, c);
        installAsPredicted(game, entries, c.troubleshoot);
        // The doctor's expectation is the same plan in an empty folder.
        if (!c.troubleshoot) {
            // expectedLayout gets only these choices and the package entries, no folder and no
            // state. Its result is compared with the real folder, not with the simulation checked
            // above. No troubleshooting choice is set here, so those cases are left out.
            LayoutChoices layout;
            layout.dxMode = c.dxMode;
            layout.launcher = c.launcher;
            for (std::size_t position : c.selected) {
                layout.selected[position] = true;
            }
            EXPECT_EQ(placed(folderLayout(game)), placed(expectedLayout(layout, entries)));
        }
    }
}

// A stop asked while a step works (here, while its question is open) ends the
// plan before the next step: nothing after it is logged or made.
TEST(InstallPlan, AStopEndsThePlanBeforeItsNextStep) {
    test::GameFixture game;
    StopToken stop;
    RunDialogs dialogs;
    // The question is answered with yes, so it is the stop request and not a refusal that ends the
    // plan.
    dialogs.ask = [&](const std::string&, const std::string&) {
        stop.request();
        return true;
    };
    InstallPlan plan;
    plan.steps = {LogStep{"before the question"}, QuestionStep{"caption", "text", 1},
                  MakeFoldersStep{"\\addons\\after"}, LogStep{"after the question"}};
    // An empty Release is enough, as this plan has no step that extracts a package.
    const InstallResult result =
        executePlan(RunContext(game.state, nullptr, dialogs, stop), Release{}, plan);
    // Being stopped is not a failure: the steps that were not run do not count as failed items.
    EXPECT_EQ(result.failedCount(), 0);
    EXPECT_NE(game.log().find("before the question"), std::string::npos);
    EXPECT_EQ(game.log().find("after the question"), std::string::npos) << game.log();
    EXPECT_FALSE(game.exists("\\addons\\after"));
}

// A file the system keeps (read-only where deletion then fails, as on
// Windows) stays through a deletion with the folders above it, and an
// extraction that would write over one stops there: the prediction says so.
TEST(InstallPlan, FilesTheSystemKeepsStayInThePrediction) {
    // The order of the three names matters: b.ini is the one that cannot be written, with one
    // entry before it and one after.
    PackageEntries entries;
    entries[kArcdps] = {"a.dll", "b.ini", "c.txt"};
    FolderImage start;
    start.files = {{"\\addons\\ReShade64\\sub\\locked.ini", {kPlayerFile, "locked", false}},
                   {"\\addons\\ReShade64\\free.ini", {kPlayerFile, "free", false}},
                   {"\\bin64\\d3d9.dll", {kPlayerFile, "old loader", false}},
                   {"\\addons\\arcdps\\b.ini", {kPlayerFile, "player's", false}}};
    start.folders = {"\\addons", "\\addons\\ReShade64", "\\addons\\ReShade64\\sub",
                     "\\addons\\arcdps", "\\bin64"};
    // Deleting and writing are refused through separate sets. The first two files resist the
    // deletion steps, while b.ini only has to resist being overwritten.
    start.undeletable = {"\\addons\\ReShade64\\sub\\locked.ini", "\\bin64\\d3d9.dll"};
    start.unwritable = {"\\addons\\arcdps\\b.ini"};
    InstallPlan plan;
    // Traced through: free.ini goes, locked.ini stays and keeps sub and ReShade64 with it, and the
    // old d3d9.dll stays. The extraction places a.dll, stops at b.ini and never reaches c.txt.
    plan.steps = {DeleteTreeStep{"\\addons\\ReShade64"}, DeleteFileStep{"\\bin64\\d3d9.dll"},
                  ExtractStep{kArcdps, "\\addons\\arcdps", "", ""}};
    const FolderImage after = simulateFolder(plan, entries, start, false);
    std::set<std::string> files;
    for (const auto& [path, file] : after.files) {
        // The mark shows whose file holds the path. Without it, a b.ini overwritten by the package
        // would look the same as the player's.
        files.insert(path + (file.row == kPlayerFile ? " (player's)" : ""));
    }
    EXPECT_EQ(files,
              (std::set<std::string>{"\\addons\\ReShade64\\sub\\locked.ini (player's)",
                                     "\\bin64\\d3d9.dll (player's)", "\\addons\\arcdps\\a.dll",
                                     "\\addons\\arcdps\\b.ini (player's)"}));
    EXPECT_EQ(after.folders,
              (std::set<std::string>{"\\addons", "\\addons\\ReShade64", "\\addons\\ReShade64\\sub",
                                     "\\addons\\arcdps", "\\bin64"}));
    // c.txt is absent here because the extraction ended before it; only the paths where a step was
    // actually refused are recorded.
    EXPECT_EQ(after.refused, (std::map<std::string, Obstacle>{
                                 {"\\addons\\ReShade64\\sub\\locked.ini", Obstacle::KeptFile},
                                 {"\\bin64\\d3d9.dll", Obstacle::KeptFile},
                                 {"\\addons\\arcdps\\b.ini", Obstacle::KeptFile}}));
}

// Filled folders: what is there decides what the copies, renames and the
// d912pxy question do, and the prediction follows.
TEST(InstallPlan, FilledFolderGetsExactlyThePredictedLayout) {
    const PackageEntries entries = testEntries();
    // What d912pxy gathers beside its files: kept by a No, gone with a reinstall.
    const std::map<std::string, std::string> kAddonCache = {
        {"\\addons\\d912pxy\\pck\\shaders.pck", "player cache"}};
    const std::map<std::string, std::string> kOwnCache = {
        {"\\d912pxy\\pck\\shaders.pck", "player cache"}};
    // Played in order on one fixture: the first install, then the player's files written over its
    // result, then the second install. The reinstall answer applies to the second install only.
    struct Case {
        std::string name;
        Choices first;
        std::map<std::string, std::string> playerFiles;
        Choices second;
        bool reinstall;
    };
    const std::vector<Case> cases = {
        {"dx11 installed, then dx9",
         {"", 1, false, kEverything},
         {},
         {"", 0, false, kEverything},
         false},
        {"dx9 installed, then dx11",
         {"", 0, true, kEverything},
         {},
         {"", 1, true, kEverything},
         false},
        {"troubleshooting installed, then normal",
         {"", 1, false, {kArcdps, kSct, kReshade}, true},
         {},
         {"", 1, false, {kArcdps, kSct, kReshade}},
         false},
        {"player's files at targets",
         {"", 0, false, {}},
         {{"\\addons\\arcdps\\arcdps_font.ttf", "player font"},
          {"\\addons\\arcdps\\arcdps_lang.ini", "player lang"},
          {"\\addons\\sct\\sct.json", "player settings"},
          {"\\addons\\d912pxy\\config.ini", "player profile"},
          {"\\addons\\arcdps\\gw2addon_arcdps.dll", "player build"}},
         {"", 0, false, kEverything},
         false},
        {"current d912pxy as add-on, kept",
         {"", 0, false, kEverything},
         kAddonCache,
         {"", 0, false, kEverything},
         false},
        {"current d912pxy as add-on, reinstalled",
         {"", 0, false, kEverything},
         kAddonCache,
         {"", 0, false, kEverything},
         true},
        {"current d912pxy on its own, kept",
         {"", 0, true, kGraphicsAlone},
         kOwnCache,
         {"", 0, true, kGraphicsAlone},
         false},
        {"current d912pxy on its own, reinstalled",
         {"", 0, true, kGraphicsAlone},
         kOwnCache,
         {"", 0, true, kGraphicsAlone},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        addPackages(game, entries);
        // Writes the bytes the package will hold for d912pxy's d3d9.dll and takes their digest, so
        // that the release names the very build the tests install. An installed copy then counts
        // as current. The file must exist before md5OfFile, whose result is dereferenced
        // unchecked.
        game.write("\\current", contentOf(kD912pxy, "d912pxy\\dll\\release\\d3d9.dll"));
        test::changeRelease(game.state, [&](Release& release) {
            release.d912pxyMd5 = *md5OfFile(game.path("\\current"));
        });
        // The file served only to compute the digest and does not belong to the folder under test.
        platform::removeFile(game.path("\\current"));
        choose(game, c.first);
        installAsPredicted(game, entries, c.first.troubleshoot);
        // Written after the first install, so these files can replace what it placed or lie beside
        // it.
        for (const auto& [path, content] : c.playerFiles) {
            game.write(path, content);
        }
        choose(game, c.second);
        // Covers both places d912pxy can be in: as an add-on or on its own.
        const bool d912pxyThere = game.exists("\\addons\\d912pxy\\dll\\release\\d3d9.dll") ||
                                  game.exists("\\d912pxy\\dll\\release\\d3d9.dll");
        // Checked before the second install changes the folder. A current build is reported only
        // if the file is there, the mode is dx9 and the row is selected; with dx9 installed and
        // dx11 chosen next, the file alone is not enough. Without this check, a case meant to
        // raise the question could pass without asking it.
        EXPECT_EQ(
            planInputsOf(game.state, *game.state.release(), false).d912pxy == D912pxyFound::Current,
            d912pxyThere && c.second.dxMode == 0 &&
                std::count(c.second.selected.begin(), c.second.selected.end(), kD912pxy));
        installAsPredicted(game, entries, c.second.troubleshoot, c.reinstall);
    }
}

}  // namespace
}  // namespace tervalis
