#pragma once

#include <memory>

#include "state/app_state.h"

namespace tervalis {

// Keeps everything read from install.ini (unknown sections, keys and comments)
// so that a save writes it back in place. The program has one for its whole run.
class SettingsStore {
  public:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

void loadSettings(AppState& state, SettingsStore& store);
void saveSettings(AppState& state, SettingsStore& store);

}  // namespace tervalis
