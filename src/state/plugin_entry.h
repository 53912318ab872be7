#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tervalis {

// One row of the fixed catalogue. The strings a background thread replaces
// (remoteFileName, expectedMd5, downloadUrl) and verifiedPackage are read and
// written through AppState::get / AppState::set, under the state's lock.
struct PluginEntry {
    std::uint32_t id = 0;
    std::string fileName;
    std::string displayName;
    std::string remoteFileName;
    std::string helpText;
    std::atomic<bool> selected{false};
    std::atomic<std::int32_t> expectedSize{0};
    std::string expectedMd5;
    std::atomic<float> progress{0.0f};
    std::atomic<bool> downloading{false};
    std::atomic<bool> downloadDone{false};
    std::atomic<bool> downloadFailed{false};
    std::string downloadUrl;
    // The cache file this run's download found matching expectedMd5, as it was
    // when its bytes were digested; nothing until then.
    std::optional<platform::FileIdentity> verifiedPackage;
};

}  // namespace tervalis
