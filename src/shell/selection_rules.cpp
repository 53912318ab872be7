/*
 * Keeps plugin choices that cannot go together from staying ticked at once, in two ways. One
 * function repairs the state by unticking rows; the other leaves its input alone and names the
 * first conflict in a list of ticks. Both cover the same conflicts, so a rule changed in one has
 * to change in the other.
 */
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
    // SweetFX is the side that gives way: with dxMode 0 and both ReShade and SweetFX ticked,
    // ReShade stays.
    if (!dx9 || arcdps || state.plugins[kD912pxy].selected || state.plugins[kReshade].selected) {
        state.plugins[kSweetFx].selected = false;
    }
}

std::optional<SelectionRule> brokenSelectionRule(const std::vector<bool>& ticked,
                                                 std::int32_t dxMode) {
    // A list shorter than the catalogue is accepted: positions past its end count as not ticked.
    const auto has = [&ticked](std::size_t position) {
        return position < ticked.size() && ticked[position];
    };
    for (std::size_t position = kArcdps + 1; position <= kLastArcdpsExtension; ++position) {
        if (has(position) && !has(kArcdps)) {
            return SelectionRule::ExtensionNeedsArcdps;
        }
    }
    if (has(kD912pxy) && dxMode != 0) {
        return SelectionRule::D912pxyNeedsDx9;
    }
    if (has(kSweetFx)) {
        if (dxMode != 0) {
            return SelectionRule::SweetFxNeedsDx9;
        }
        if (has(kArcdps)) {
            return SelectionRule::SweetFxExcludesArcdps;
        }
        if (has(kD912pxy) || has(kReshade)) {
            return SelectionRule::SweetFxExcludesD912pxyAndReshade;
        }
    }
    return std::nullopt;
}

void warnAfterTicking(std::size_t position) {
    if (position == kSct) {
        showMessage("兼容提醒!",
                    "此款插件兼容性堪忧请谨慎安装!\r\n已知问题:pvp和战场概率报错,"
                    "大部分未知情况下报错");
    } else if (position == kD912pxy) {
        showMessage("兼容提醒!",
                    "近期此款插件兼容性堪忧请谨慎安装!\r\n已知问题:大部分未知情况下报错或闪退");
    }
}

}  // namespace tervalis
