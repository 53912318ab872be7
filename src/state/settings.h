#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "state/app_state.h"

namespace tervalis {

// Larger than any settings file the program writes by far, small enough that
// reading one costs nothing.
inline constexpr std::uint64_t kMaxSettingsFileBytes = std::uint64_t{4} << 20;

// Keeps everything read from install.ini (unknown sections, keys and comments)
// so that a save writes it back in place. The program has one for its whole run.
class SettingsStore {
  public:
    explicit SettingsStore(std::uint64_t maxFileBytes = kMaxSettingsFileBytes);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

// Whether the player's choices reach install.ini. After a load, false when the
// file exists but could not be read whole, so that no save will overwrite it;
// after a save, false when nothing was written: a file larger than the store's
// limit, which no load would read, is never written. `reason` then says why, in
// English, for the command line.
struct SettingsResult {
    bool ok = true;
    std::string reason;
};

SettingsResult loadSettings(AppState& state, SettingsStore& store);
SettingsResult saveSettings(AppState& state, SettingsStore& store);
// The saved choices read into `state` as loadSettings reads them, with no log
// line and no folder made: for a look at a game folder that changes nothing.
SettingsResult peekSettings(AppState& state);

}  // namespace tervalis
