#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tervalis {

// One row of the fixed catalogue and how the current run treats it. What a
// release says of the row is in the Release; verifiedPackage is read and
// written through AppState::get / AppState::set, under the state's lock.
struct PluginEntry {
    std::uint32_t id = 0;
    std::string fileName;
    std::string displayName;
    std::string helpText;
    std::atomic<bool> selected{false};
    std::atomic<float> progress{0.0f};
    std::atomic<bool> downloading{false};
    std::atomic<bool> downloadDone{false};
    std::atomic<bool> downloadFailed{false};
    // The cache file this run's download found matching its release digest, as it was
    // when its bytes were digested; nothing until then.
    std::optional<platform::FileIdentity> verifiedPackage;
};

}  // namespace tervalis
