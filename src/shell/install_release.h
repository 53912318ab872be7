#pragma once

#include <optional>

#include "remote/release_refusal.h"
#include "state/app_state.h"
#include "state/release.h"

namespace tervalis {

// An install runs only on a release that names a package for every wanted
// row. Without one it is refused before anything is downloaded or deleted,
// with a log line and one box that says why and what to try; when the
// release was refused, that refusal's own box, unless `refusalTold` (the
// window raises the box of the fetch the run waited for). True when refused.
bool refuseWithoutRelease(AppState& state, const Release& release,
                          std::optional<ReleaseRefusal> refusal, bool refusalTold);

inline constexpr const char* kNoReleaseCaption = "无法安装!";

}  // namespace tervalis
