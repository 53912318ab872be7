#include "state/app_state.h"

#include <utility>

#include "platform/platform.h"

namespace tervalis {

AppState::AppState() {
    for (std::size_t i = 0; i < kPluginCount; ++i) {
        const CatalogueRow& row = kCatalogue[i];
        PluginEntry& entry = plugins[i];
        entry.id = row.id;
        entry.fileName = row.fileName;
        entry.displayName = row.displayName;
        entry.helpText = row.helpText;
        entry.selected = row.selected;
    }
    appendLog(*this, "插件数据初始化完成");
}

std::shared_ptr<const Release> AppState::release() const {
    std::lock_guard<std::mutex> lock(mutex);
    return release_;
}

void AppState::publish(Release release) {
    // Built before the lock is taken, which then covers little more than a pointer assignment; a
    // run holding the previous release keeps it alive.
    auto published = std::make_shared<const Release>(std::move(release));
    std::lock_guard<std::mutex> lock(mutex);
    release_ = std::move(published);
}

std::optional<platform::FileIdentity> AppState::get(
    const std::optional<platform::FileIdentity>& field) const {
    std::lock_guard<std::mutex> lock(mutex);
    return field;
}

void AppState::set(std::optional<platform::FileIdentity>& field,
                   std::optional<platform::FileIdentity> value) {
    std::lock_guard<std::mutex> lock(mutex);
    field = value;
}

std::string AppState::logText() const {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

std::size_t AppState::logSize() const {
    std::lock_guard<std::mutex> lock(mutex);
    return log.size();
}

std::string AppState::logFrom(std::size_t offset) const {
    std::lock_guard<std::mutex> lock(mutex);
    // An offset past the end would make substr throw.
    return offset >= log.size() ? std::string() : log.substr(offset);
}

void appendLog(AppState& state, std::string text) {
    text += "\r\n";
    std::lock_guard<std::mutex> lock(state.mutex);
    state.log += text;
    // Under the same lock, so that the file has the lines in the log's order.
    if (state.logFile_) {
        state.logFile_->write(std::move(text));
    }
}

void AppState::writeLogTo(std::unique_ptr<LogFile> file) {
    std::lock_guard<std::mutex> lock(mutex);
    logFile_ = std::move(file);
    if (logFile_) {
        logFile_->write(log);
    }
}

void showMessage(const std::string& caption, const std::string& text) {
    platform::showMessageBox(caption, text);
}

void addProgress(std::atomic<float>& counter, float amount) {
    float current = counter.load();
    // On failure compare_exchange_weak reloads current, so the sum is redone from the newer value
    // and no other thread's addition is lost.
    while (!counter.compare_exchange_weak(current, current + amount)) {
    }
}

std::string gamePath(const AppState& state, const std::string& relative) {
    return state.gameDir + platform::nativePath(relative);
}

const ReleaseRow& releaseRow(const AppState& state, const Release& release,
                             const PluginEntry& row) {
    // The index is the row's distance from the start of plugins, so row must refer into this
    // state's own array, not to a copy.
    return release.rows[static_cast<std::size_t>(&row - state.plugins.data())];
}

std::string packagePath(const AppState& state, const ReleaseRow& row) {
    return gamePath(state, "\\Installcache\\") + row.remoteFileName;
}

}  // namespace tervalis
