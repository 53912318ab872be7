#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "state/catalogue.h"
#include "state/fetch_status.h"
#include "state/log_file.h"
#include "state/plugin_entry.h"
#include "state/release.h"

namespace tervalis {

// The one application object. Flags and counters are atomics; the log and every
// string a background thread replaces are guarded by `mutex` and copied out by
// readers, so the frame never holds the lock for longer than a copy.
struct AppState {
    AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    std::atomic<std::int32_t> dxMode{0};
    std::atomic<std::int32_t> d912pxyProfile{2};
    std::atomic<bool> showOrderPuzzle{true};
    std::atomic<bool> dateGateActive{false};
    std::atomic<bool> overseasClient{true};
    std::atomic<bool> uninstalling{false};
    std::atomic<bool> troubleshootInstall{false};
    std::array<PluginEntry, kPluginCount> plugins;
    std::string gameDir;
    std::atomic<bool> busy{false};
    std::atomic<std::int32_t> gateYear{0};
    std::atomic<std::int32_t> gateMonth{0};
    std::atomic<std::int32_t> gateDay{0};
    std::atomic<bool> vcRuntimeTooOld{false};
    std::atomic<FetchStatus> fetchStatus{FetchStatus::Fine};
    std::atomic<std::int32_t> vcMajor{0};
    std::atomic<std::int32_t> vcMinor{0};
    std::atomic<float> progressDone{0.0f};
    std::atomic<float> progressTotal{0.0f};
    // An install run is waiting for the fetch that was working when it was pressed.
    std::atomic<bool> waitingForFetch{false};
    // Counts the runs and put-backs that have ended: whatever the game folder
    // held before one of them may have changed. Views of the folder compare it.
    std::atomic<std::uint64_t> folderChanges{0};

    // The release the next run starts from; the same value until the next one
    // is published whole. Any thread.
    std::shared_ptr<const Release> release() const;
    void publish(Release release);

    // The rows' verifiedPackage, under the lock.
    std::optional<platform::FileIdentity> get(
        const std::optional<platform::FileIdentity>& field) const;
    void set(std::optional<platform::FileIdentity>& field,
             std::optional<platform::FileIdentity> value);

    // The whole log, copied under the lock.
    std::string logText() const;
    std::size_t logSize() const;
    // The part of the log from `offset` on, so a reader can follow it without
    // copying all of it each time.
    std::string logFrom(std::size_t offset) const;
    // From now on the log is written to `file` as well, the lines so far first.
    void writeLogTo(std::unique_ptr<LogFile> file);

    mutable std::mutex mutex;

  private:
    friend void appendLog(AppState& state, std::string text);
    std::string log;
    std::unique_ptr<LogFile> logFile_;
    std::shared_ptr<const Release> release_ = std::make_shared<const Release>();
};

// Counts a run or a put-back in the state's folderChanges once it ends,
// however it ends (when it counts at all).
class FolderChangeCounted {
  public:
    explicit FolderChangeCounted(AppState& state, bool counts = true)
        : state_(state), counts_(counts) {}
    FolderChangeCounted(const FolderChangeCounted&) = delete;
    FolderChangeCounted& operator=(const FolderChangeCounted&) = delete;
    ~FolderChangeCounted() {
        if (counts_) {
            ++state_.folderChanges;
        }
    }

  private:
    AppState& state_;
    bool counts_;
};

// Appends the text and "\r\n" to the log. Any thread.
void appendLog(AppState& state, std::string text);
// A modal box with one OK button through the dialog handler. Any thread.
void showMessage(const std::string& caption, const std::string& text);
// Adds to one of the atomic progress counters.
void addProgress(std::atomic<float>& counter, float amount = 1.0f);

// gameDir followed by a relative path written with backslashes, in native form.
std::string gamePath(const AppState& state, const std::string& relative);
// The release's row for a catalogue row of this state.
const ReleaseRow& releaseRow(const AppState& state, const Release& release, const PluginEntry& row);
// The cached package of a release row: "\Installcache\" + its remote file name.
std::string packagePath(const AppState& state, const ReleaseRow& row);

}  // namespace tervalis
