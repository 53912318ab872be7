#include <gtest/gtest.h>

#include "shell/selection_rules.h"

namespace tervalis {
namespace {

TEST(SelectionRules, SelectionIsBroughtIntoLine) {
    struct Case {
        std::string name;
        int dxMode;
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
        for (PluginEntry& row : state.plugins) {
            row.selected = false;
        }
        for (std::size_t position : c.selected) {
            state.plugins[position].selected = true;
        }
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
    }
}

}  // namespace
}  // namespace tervalis
