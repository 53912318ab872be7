/*
 * Lists the buttons of the first tab and carries out their presses. The two list functions only
 * describe slots, in drawing order; the two press functions switch on the enum kept in the slot,
 * so a new button needs an entry in both. Install, uninstall and the fetch become jobs stored in
 * RunningJobs, while the addons folder is deleted on the calling thread. State, settings and jobs
 * are passed by reference and must outlive a question box, since its answer may start an install
 * later.
 */
#include "shell/action_buttons.h"

#include "install/file_ops.h"
#include "platform/platform.h"
#include "remote/local_record.h"
#include "shell/addon_switch.h"
#include "shell/folder_refusal.h"
#include "shell/journaled_run.h"

namespace tervalis {

std::vector<ActionButtonSlot> actionButtons(std::int32_t dxMode) {
    const bool dx11 = dxMode == 1;
    std::vector<ActionButtonSlot> slots;
    slots.push_back({ActionButton::Install, "安装/更新插件", nullptr, false});
    if (dx11) {
        slots.push_back({ActionButton::Troubleshoot, "疑难安装/更新",
                         "此方法只针对正常安装后DX11插件不生效的用户!!\r\n不保证此方法亦能生效",
                         true});
    }
    slots.push_back({ActionButton::DeleteAddons, "删除addons目录",
                     "这将会删除游戏目录下addons目录\r\n此目录下存放有插件配置文件\r\n请谨慎操作!"
                     "删除后您需要重新设置插件的选项!",
                     true});
    slots.push_back({ActionButton::Uninstall, "卸载插件",
                     "这将会删除游戏目录下addons目录\r\n此目录下存放有插件配置文件\r\n请谨慎操作!"
                     "删除后您再安装需要重新设置插件的选项!",
                     dxMode == 0});
    return slots;
}

void pressActionButton(ActionButton button, AppState& state, SettingsStore& settings,
                       RunningJobs& jobs) {
    switch (button) {
        case ActionButton::Install:
        case ActionButton::Troubleshoot: {
            const bool troubleshoot = button == ActionButton::Troubleshoot;
            // One body for both ways in, at once or after a yes. The fetch to wait for and the
            // refusal are asked of jobs inside it, so an answer given minutes later uses the fetch
            // of that moment, not of the press.
            const auto install = [&state, &settings, &jobs, troubleshoot] {
                InstallFlowOptions options;
                options.fetch = jobs.fetchToWaitFor();
                options.refusal = jobs.fetchRefusal();
                // Nothing comes back when the install did not start; jobs.install then keeps what
                // it had.
                if (auto job = startInstall(state, settings, troubleshoot, options)) {
                    jobs.install = std::move(job);
                }
            };
            if (!addonsSwitchedOff(state)) {
                install();
                break;
            }
            platform::askYesNoThen(kInstallWhileOffCaption, installWhileOffQuestion(),
                                   [install](bool yes) {
                                       if (yes) {
                                           install();
                                       }
                                   });
            break;
        }
        case ActionButton::DeleteAddons:
            deleteAddonsFolder(state);
            break;
        case ActionButton::Uninstall:
            if (auto job = startUninstall(state)) {
                jobs.uninstall = std::move(job);
            }
            break;
    }
}

std::string installWhileOffQuestion() {
    return std::string("插件已停用,") + kUpdateAndSwitchOn +
           "\r\n如果有项目安装失败,游戏目录会恢复原样,插件保持停用\r\n是否继续?";
}

void deleteAddonsFolder(AppState& state) {
    // The lock is a local, held until the function returns, so the whole deletion runs under it.
    // The link check comes second because || stops at a failed lock.
    const auto lock = lockGameFolder(state);
    if (!lock || refuseOutsideLink(state, nullptr, "\\addons")) {
        return;
    }
    appendLog(state, "开始删除addons目录");
    const std::string folder = gamePath(state, "\\addons");
    if (platform::pathExists(folder)) {
        // Kept aside like an uninstall's, so that the undo can bring it back.
        runJournaled(state, "delete-addons", StopToken{}, [&](const RunContext& run) {
            deleteTree(run, folder);
            return WorkEnd::Keep;
        });
    }
}

std::vector<RecoveryButtonSlot> recoveryButtons(bool releaseRefused) {
    std::vector<RecoveryButtonSlot> slots = {
        {RecoveryButton::FetchAgain, "解决方法1:尝试重新从服务器获取插件数据信息"},
    };
    if (!releaseRefused) {
        slots.push_back({RecoveryButton::OpenRecordPage, "解决方法2.步骤1:获取data.txt文件"});
        slots.push_back({RecoveryButton::ReadLocalRecord, "解决方法2.步骤2:解析本地data.txt文件"});
    }
    return slots;
}

void pressRecoveryButton(RecoveryButton button, AppState& state, const RemoteSource& source,
                         const std::function<bool(const std::string&)>& openUrl,
                         RunningJobs& jobs) {
    switch (button) {
        case RecoveryButton::FetchAgain:
            jobs.fetch = startReleaseFetch(state, source);
            break;
        case RecoveryButton::OpenRecordPage:
            // The address is worked out before the box opens and is copied into the follow-up
            // together with openUrl, so the follow-up does not refer to source after this call has
            // returned.
            platform::showMessageBoxThen(
                "获取本地data.txt文件说明",
                "请复制打开的浏览器网页中全部内容,在Installcache目录下新建名为data的文本文档(即"
                "data.txt),打开它粘贴你复制的内容并保存后,点击-解析本地data.txt文件-按钮\r\n点"
                "击确定打开网页",
                [openUrl, url = releaseRecordUrl(source)] { openUrl(url); });
            break;
        case RecoveryButton::ReadLocalRecord:
            // With a required key the load may wait on the network for the signed manifest, so it
            // becomes a job in the fetch's place; without one the file is read here and jobs.fetch
            // stays untouched.
            if (source.publisherKeys.required) {
                jobs.fetch = startLocalRecordLoad(state, source);
            } else {
                loadLocalReleaseRecord(state, source);
            }
            break;
    }
}

}  // namespace tervalis
