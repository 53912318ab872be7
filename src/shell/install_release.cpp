#include "shell/install_release.h"

#include <string>

#include "shell/refusal_box.h"
#include "shell/release_packages.h"

namespace tervalis {

bool refuseWithoutRelease(AppState& state, const Release& release,
                          std::optional<ReleaseRefusal> refusal, bool refusalTold) {
    const std::vector<std::size_t> missing = rowsWithoutPackage(state, release);
    if (holdsRelease(release) && missing.empty()) {
        return false;
    }
    if (!holdsRelease(release)) {
        appendLog(state, "没有可用的插件数据,已取消安装");
        if (!refusal) {
            showMessage(kNoReleaseCaption,
                        "还没有获取到插件数据,无法安装\r\n没有下载或改动任何文件\r\n"
                        "请检查网络后点击解决方法1重新获取,\r\n"
                        "或按解决方法2使用保存的data.txt文件");
        } else if (!refusalTold) {
            showReleaseRefusal(*refusal);
        }
        return true;
    }
    std::string names;
    std::string lines;
    // The support rows (the launcher edition's d3d9 file) have no tick box:
    // only the publisher can mend them.
    bool untickable = true;
    for (const std::size_t position : missing) {
        const PluginEntry& row = state.plugins[position];
        names += (names.empty() ? "" : "、") + row.displayName;
        lines += row.displayName + "\r\n";
        untickable = untickable && position < kFirstSupportRow;
    }
    appendLog(state, "发布中没有这些插件的安装包,已取消安装:" + names);
    showMessage(kNoReleaseCaption,
                "发布中没有这些插件的安装包:\r\n" + lines + "没有下载或改动任何文件\r\n" +
                    (untickable ? "请取消勾选它们,或等待发布者更新发布" : "请等待发布者更新发布"));
    return true;
}

}  // namespace tervalis
