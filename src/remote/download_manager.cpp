#include "remote/download_manager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "install/file_ops.h"
#include "install/install_lock.h"
#include "install/install_pipeline.h"
#include "install/md5.h"
#include "platform/platform.h"
#include "state/detached.h"

namespace tervalis {

namespace {

constexpr std::size_t kWriteBufferBytes = 256 * 1024;

std::string cachePath(const AppState& state, const PluginEntry& row) {
    return gamePath(state, "\\Installcache\\") + state.get(row.remoteFileName);
}

// Fetches the row's file and waits for it; true when the row failed.
bool fetchRow(AppState& state, PluginEntry& row, const std::string& path,
              const DownloadLimits& limits) {
    row.downloading = true;
    row.downloadFailed = false;
    row.downloadDone.store(false, std::memory_order_release);
    runDetached([&state, &row, limits] { downloadOne(state, row, limits); });
    // Polls a real transfer: a plain sleep, not one of the fixed pauses.
    while (!row.downloadDone.load(std::memory_order_acquire)) {
        platform::nativePause(100);
    }
    appendLog(state, row.displayName + (row.downloadFailed ? "下载过程中出错!" : "下载完成"));
    row.downloading = false;
    platform::pause(1000);
    if (!row.downloadFailed && !md5Matches(path, state.get(row.expectedMd5))) {
        row.downloadFailed = true;
        appendLog(state, row.displayName + "的文件MD5校验不一致请重新下载!");
    }
    // Whatever a failed download left is no package; the next run fetches it anew.
    if (row.downloadFailed) {
        platform::deleteFile(path);
    }
    addProgress(state.progressDone);
    return row.downloadFailed;
}

}  // namespace

void startDownloads(AppState& state, const DownloadLimits& limits) {
    state.progressDone = 0.0f;
    state.progressTotal = 0.0f;
    for (PluginEntry& row : state.plugins) {
        if (!state.overseasClient && row.id == kLauncherD3d9Id) {
            row.selected = true;
        }
        if (row.selected) {
            addProgress(state.progressTotal);
        }
    }
    state.busy = true;
    state.progressTotal = state.progressTotal * 2 + 2;
    runDetached([&state, limits] { downloadAll(state, limits); });
}

void downloadAll(AppState& state, const DownloadLimits& limits) {
    int items = 0;
    int errors = 0;
    for (PluginEntry& row : state.plugins) {
        if (!row.selected) {
            continue;
        }
        ++items;
        const std::string path = cachePath(state, row);
        bool need = false;
        if (platform::pathExists(path) && md5Matches(path, state.get(row.expectedMd5))) {
            row.downloadDone = true;
            row.downloadFailed = false;
            addProgress(state.progressDone);
        } else if (platform::pathExists(path)) {
            appendLog(state, row.displayName + "文件MD5不一致,删除文件");
            deleteFile(state, path);
            need = true;
        } else {
            appendLog(state, row.displayName + "文件未发现开始下载文件");
            need = true;
        }
        if (need && !row.downloading && fetchRow(state, row, path, limits)) {
            ++errors;
        }
    }
    appendLog(state, "项目数量:" + std::to_string(items) + "错误数量:" + std::to_string(errors));
    if (errors == 0) {
        appendLog(state, "全部下载完成!开始安装进程!");
        if (state.troubleshootInstall) {
            runDetached([&state] { installPluginsTroubleshoot(state); });
        } else {
            runDetached([&state] { installPlugins(state); });
        }
        return;
    }
    appendLog(state, "下载过程中有错误项目!请重试!");
    showMessage("请重试!", "下载过程中有错误的项目,您需要重新下载!");
    unlockGameFolder(state);
    state.busy = false;
}

void downloadOne(AppState& state, PluginEntry& row, const DownloadLimits& limits) {
    const std::string path = cachePath(state, row);
    const std::string url = state.get(row.downloadUrl);
    const std::int32_t size = row.expectedSize;
    std::FILE* out = platform::openForReplace(path);
    // Outlives the stream. libcurl hands the body over in whatever pieces the
    // socket gives it; through this buffer the disk gets a few large writes instead.
    std::vector<char> writeBuffer;
    bool ok = false;
    if (out != nullptr) {
        TransferLimits transfer = limits.transfer;
        transfer.maxBodyBytes =
            2 * static_cast<std::uint64_t>(std::max(size, std::int32_t{0})) + limits.slackBytes;
        try {
            writeBuffer.resize(kWriteBufferBytes);
            std::setvbuf(out, writeBuffer.data(), _IOFBF, writeBuffer.size());
            HttpClient client;
            ok = client.download(
                url, out,
                [&row, size](std::uint64_t received) {
                    row.progress =
                        size > 0 ? static_cast<float>(received) / static_cast<float>(size) : 0.0f;
                },
                transfer);
        } catch (...) {
            ok = false;
        }
        ok = std::fclose(out) == 0 && ok;
    }
    if (ok) {
        row.downloading = false;
    } else {
        row.downloadFailed = true;
    }
    row.downloadDone.store(true, std::memory_order_release);
}

}  // namespace tervalis
