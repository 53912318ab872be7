#include "remote/download_manager.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "state/digest_pipe.h"
#include "state/file_basics.h"
#include "state/package_digests.h"

namespace tervalis {

namespace {

constexpr std::size_t kWriteBufferBytes = 256 * 1024;

// Thrown out of the transfer's callback when the run is asked to stop: it ends
// the transfer, and the row fails.
struct TransferStopped {};

// Fetches the row's file on this thread and checks it; true when the row ended
// the run in order.
bool downloadAndCheckRow(AppState& state, const ReleaseRow& named, PluginEntry& row,
                         const std::string& path, const DownloadLimits& limits,
                         const StopToken& stop) {
    row.downloading = true;
    row.downloadFailed = false;
    row.downloadDone = false;
    const DownloadedFile file = downloadOne(state, named, row, limits, stop);
    row.downloadFailed = !file.complete;
    row.downloadDone = true;
    appendLog(state, row.displayName + (row.downloadFailed ? "下载过程中出错!" : "下载完成"));
    row.downloading = false;
    platform::pause(1000);
    // The digests are those of the bytes written; a file cut or removed since
    // then no longer holds them.
    if (!row.downloadFailed) {
        const DigestCheck check = file.identity && platform::fileSize(path) == file.bytes
                                      ? checkDigests(file.md5, file.sha256, named)
                                      : DigestCheck::WrongMd5;
        if (check != DigestCheck::Match) {
            row.downloadFailed = true;
            appendLog(state, row.displayName + (check == DigestCheck::WrongSha256
                                                    ? "的文件SHA-256校验不一致请重新下载!"
                                                    : "的文件MD5校验不一致请重新下载!"));
        }
    }
    if (!row.downloadFailed) {
        state.set(row.verifiedPackage, file.identity);
    }
    // Whatever a failed download left is no package; the next run fetches it anew.
    if (row.downloadFailed) {
        platform::removeFile(path);
    }
    addProgress(state.progressDone);
    return !row.downloadFailed;
}

// How the cache file compares with the row's digests (one that cannot be read
// fails its MD5), and the identity of the file its bytes were read from.
struct CacheVerdict {
    DigestCheck check = DigestCheck::WrongMd5;
    platform::FileIdentity identity;
};

// Only a plain file of the cache is kept: a pipe there would hold the run for
// ever, and a link may lead anywhere.
CacheVerdict checkCacheFile(const std::string& gameDir, const std::string& path,
                            const ReleaseRow& named) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        platform::openPlainFile(path, gameDir).stream, std::fclose);
    if (file == nullptr) {
        return {};
    }
    const auto digested = digestOpenFile(file.get(), !named.expectedSha256.empty());
    if (!digested) {
        return {};
    }
    return {checkDigests(digested->md5, digested->sha256, named), digested->identity};
}

}  // namespace

void prepareDownloadRun(AppState& state) {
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
    state.progressTotal = state.progressTotal * 2 + 2;
}

DownloadResult downloadAll(AppState& state, const Release& release, const StopToken& stop,
                           const DownloadLimits& limits) {
    DownloadResult result;
    for (std::size_t position = 0; position < state.plugins.size(); ++position) {
        PluginEntry& row = state.plugins[position];
        const ReleaseRow& named = release.rows[position];
        // Only what this run verifies may be installed as verified.
        state.set(row.verifiedPackage, std::nullopt);
        if (!row.selected) {
            continue;
        }
        if (stop.requested()) {
            result.stopped = true;
            return result;
        }
        ++result.items;
        const std::string path = packagePath(state, named);
        bool need = false;
        const CacheVerdict cached = checkCacheFile(state.gameDir, path, named);
        if (cached.check == DigestCheck::Match) {
            state.set(row.verifiedPackage, cached.identity);
            row.downloadDone = true;
            row.downloadFailed = false;
            addProgress(state.progressDone);
        } else if (platform::pathExists(path)) {
            appendLog(state, row.displayName + (cached.check == DigestCheck::WrongSha256
                                                    ? "文件SHA-256不一致,删除文件"
                                                    : "文件MD5不一致,删除文件"));
            deleteFile(state, path);
            need = true;
        } else {
            appendLog(state, row.displayName + "文件未发现开始下载文件");
            need = true;
        }
        if (need && !row.downloading &&
            !downloadAndCheckRow(state, named, row, path, limits, stop)) {
            result.failedRows.push_back(position);
        }
    }
    appendLog(state, "项目数量:" + std::to_string(result.items) +
                         "错误数量:" + std::to_string(result.errors()));
    appendLog(state,
              result.errors() == 0 ? "全部下载完成!开始安装进程!" : "下载过程中有错误项目!请重试!");
    return result;
}

DownloadedFile downloadOne(AppState& state, const ReleaseRow& named, PluginEntry& row,
                           const DownloadLimits& limits, const StopToken& stop) {
    const std::string path = packagePath(state, named);
    const std::string& url = named.downloadUrl;
    const std::int32_t size = named.expectedSize;
    DownloadedFile file;
    std::FILE* out = platform::openForReplace(path);
    if (out == nullptr) {
        return file;
    }
    // Outlives the stream. libcurl hands the body over in whatever pieces the
    // socket gives it; through this buffer the disk gets a few large writes instead.
    std::vector<char> writeBuffer;
    TransferLimits transfer = limits.transfer;
    transfer.maxBodyBytes =
        2 * static_cast<std::uint64_t>(std::max(size, std::int32_t{0})) + limits.slackBytes;
    DigestTexts digests;
    bool ok = false;
    try {
        writeBuffer.resize(kWriteBufferBytes);
        std::setvbuf(out, writeBuffer.data(), _IOFBF, writeBuffer.size());
        // The digests are taken on threads of their own, beside the receiving
        // rather than between its pieces; leaving this block on any path joins them.
        DigestPipe pipe(!named.expectedSha256.empty());
        HttpClient client;
        ok = client.download(
            url, out,
            [&row, size, &stop](std::uint64_t received) {
                row.progress =
                    size > 0 ? static_cast<float>(received) / static_cast<float>(size) : 0.0f;
                // Thrown out of the transfer's callback, this ends the transfer.
                if (stop.requested()) {
                    throw TransferStopped{};
                }
            },
            transfer,
            [&pipe, &file](const char* data, std::size_t bytes) {
                pipe.update(data, bytes);
                file.bytes += bytes;
            });
        if (ok) {
            digests = pipe.finish();
        }
    } catch (const platform::ThreadStartError& error) {
        appendLog(state, error.what());
        ok = false;
    } catch (...) {
        // A transfer that cannot be set up fails this row, not the whole run.
        ok = false;
    }
    // Taken through the stream that wrote the bytes once all are written: the
    // file the digest belongs to, whatever takes its name later.
    if (ok && std::fflush(out) == 0) {
        file.identity = platform::fileIdentity(out);
    }
    file.complete = std::fclose(out) == 0 && ok;
    if (file.complete) {
        file.md5 = std::move(digests.md5);
        file.sha256 = std::move(digests.sha256);
    }
    return file;
}

}  // namespace tervalis
