#include "shell/actions.h"

#include "install/cleanup.h"
#include "install/install_lock.h"
#include "remote/download_manager.h"
#include "remote/release_client.h"
#include "state/detached.h"

namespace tervalis {

bool startInstall(AppState& state, SettingsStore& store, bool troubleshoot) {
    if (state.busy || !lockGameFolder(state)) {
        return false;
    }
    state.showOrderPuzzle = false;
    state.busy = true;
    saveSettings(state, store);
    appendLog(state, "开始下载进程");
    state.uninstalling = false;
    state.troubleshootInstall = troubleshoot;
    startDownloads(state);
    return true;
}

bool beginUninstall(AppState& state) {
    if (!lockGameFolder(state)) {
        return false;
    }
    appendLog(state, "开始卸载插件");
    state.uninstalling = true;
    return true;
}

bool startUninstall(AppState& state) {
    if (!beginUninstall(state)) {
        return false;
    }
    runDetached([&state] { uninstallPlugins(state); });
    return true;
}

void fetchReleaseRecordNow(AppState& state, const RemoteSource& source) {
    appendLog(state, "开始获取api数据");
    state.fetchStatus = 0;
    fetchReleaseRecord(state, source);
}

}  // namespace tervalis
