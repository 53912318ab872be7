/*
 * Sets ticks and modes on an AppState and checks two things: how the rules change the selection,
 * and which rows and profile choices are then shown. applySelectionRules edits the ticks in place,
 * while brokenSelectionRule only judges a list of ticks; both are run on the same cases so that
 * they cannot drift apart.
 */
#include <gtest/gtest.h>

#include "shell/selection_rules.h"
#include "shell/selection_view.h"

namespace tervalis {
namespace {

TEST(SelectionRules, SelectionIsBroughtIntoLine) {
    struct Case {
        std::string name;
        int dxMode;
        // Rows must stand in ascending order in both lists, as the result is gathered by position
        // and vectors compare in order.
        std::vector<std::size_t> selected;
        std::vector<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {"extensions need arcdps", 0, {kSct, 5, 8}, {}},
        {"extensions stay with arcdps", 0, {kArcdps, kSct, 8}, {kArcdps, kSct, 8}},
        {"d912pxy only in dx9", 1, {kD912pxy, kReshade}, {kReshade}},
        {"sweetfx alone in dx9", 0, {kSweetFx}, {kSweetFx}},
        {"sweetfx not with arcdps", 0, {kArcdps, kSweetFx}, {kArcdps}},
        {"sweetfx not with d912pxy", 0, {kD912pxy, kSweetFx}, {kD912pxy}},
        {"sweetfx not with reshade", 0, {kReshade, kSweetFx}, {kReshade}},
        {"sweetfx not in dx11", 1, {kSweetFx}, {}},
        {"support rows untouched", 1, {12, 13, 14, 15}, {12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        AppState state;
        state.dxMode = c.dxMode;
        // Cleared first, so that only the case's rows are ticked, whatever a new AppState starts
        // with.
        for (PluginEntry& row : state.plugins) {
            row.selected = false;
        }
        for (std::size_t position : c.selected) {
            state.plugins[position].selected = true;
        }
        // Not the default 2, so a rule that reset the profile would show.
        state.d912pxyProfile = 1;
        applySelectionRules(state);
        std::vector<std::size_t> selected;
        for (std::size_t i = 0; i < state.plugins.size(); ++i) {
            if (state.plugins[i].selected) {
                selected.push_back(i);
            }
        }
        EXPECT_EQ(selected, c.expected) << c.name;
        EXPECT_EQ(state.d912pxyProfile, 1);
        // The check that refuses a wanted selection agrees with the rules.
        std::vector<bool> ticked(kPluginCount, false);
        for (std::size_t position : c.selected) {
            ticked[position] = true;
        }
        // A rule is reported as broken exactly when the rules changed something: arcdps with
        // SweetFX comes back as arcdps alone, so one is expected; SweetFX alone in dx9 comes back
        // unchanged, so none is.
        EXPECT_EQ(brokenSelectionRule(ticked, c.dxMode).has_value(), selected != c.selected)
            << c.name;
    }
}

TEST(SelectionView, RowsShownFollowModeArcdpsAndDownloads) {
    struct Case {
        std::string name;
        int dxMode;
        bool arcdps;
        bool d912pxy;
        std::vector<std::size_t> others;
        bool profiles;
    };
    const std::vector<Case> cases = {
        {"dx9 with arcdps", 0, true, false, {kD912pxy, kReshade}, false},
        {"dx9 without arcdps", 0, false, true, {kD912pxy, kReshade, kSweetFx}, true},
        {"dx11", 1, false, true, {kReshade}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.dxMode = c.dxMode;
        state.plugins[kArcdps].selected = c.arcdps;
        state.plugins[kD912pxy].selected = c.d912pxy;
        EXPECT_EQ(otherRowsShown(state), c.others);
        EXPECT_EQ(showsD912pxyProfiles(state), c.profiles);
    }

    // Support rows show only while they are selected and downloading.
    AppState state;
    EXPECT_TRUE(supportRowsShown(state).empty());
    state.plugins[kWrapper].downloading = true;
    state.plugins[kLauncherD3d9].downloading = true;
    // Both rows are downloading, but only kWrapper is ticked from the start. Once kLauncherD3d9 is
    // ticked too, it is listed first.
    EXPECT_EQ(supportRowsShown(state), std::vector<std::size_t>{kWrapper});
    state.plugins[kLauncherD3d9].selected = true;
    EXPECT_EQ(supportRowsShown(state), (std::vector<std::size_t>{kLauncherD3d9, kWrapper}));
}

}  // namespace
}  // namespace tervalis
