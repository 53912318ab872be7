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
    if (!dx9 || arcdps || state.plugins[kD912pxy].selected || state.plugins[kReshade].selected) {
        state.plugins[kSweetFx].selected = false;
    }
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
