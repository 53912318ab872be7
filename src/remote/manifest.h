#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "state/app_state.h"
#include "state/release.h"

namespace quicktype2 {

class File {
  public:
    virtual ~File() = default;
    std::int32_t id = 0;
    std::string name;
    std::string md5;
    std::int32_t size = 0;
    // The only optional member: lower-case hexadecimal, taken as it stands.
    std::optional<std::string> sha256;
};

class GiteEboyd {
  public:
    virtual ~GiteEboyd() = default;
    std::int32_t yer = 0;
    std::int32_t mos = 0;
    std::int32_t days = 0;
    std::string fileday;
    std::string dxmd5;
    std::vector<File> files;
};

}  // namespace quicktype2

namespace tervalis {

// Reads the manifest carried in the release body and writes its values into
// the release being built (the rows it names, the dates, the d912pxy digest)
// and the date gate into the state. Failures go to the log and fetchStatus
// (201); false when the manifest could not be parsed and nothing was applied.
bool applyManifest(AppState& state, Release& release, std::string text);
// The same onto a copy of the state's release, published when it parsed.
bool applyManifest(AppState& state, std::string text);

// True while the package's install date ("yer", "mos" counted from 0, "days")
// lies ahead of `today`.
bool dateGateOn(const platform::LocalDate& today, std::int32_t yer, std::int32_t mos,
                std::int32_t days);

// A manifest name becomes a file name in the cache folder and a part of log
// lines: it must be a plain name, without separators, colons or control
// characters, and no Windows device name (isWindowsDeviceName). applyManifest
// also refuses the names the tool keeps there (isReservedCacheName).
bool isPlainFileName(const std::string& name);

}  // namespace tervalis
