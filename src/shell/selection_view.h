#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "remote/release_refusal.h"
#include "state/app_state.h"

namespace tervalis {

// What the selection area shows, decided from the state; the window only draws it.

// What follows "最新文件日期: ": the release's own date text, or while no
// release is held after the last fetch refused one, that it was refused.
inline constexpr const char* kRefusedDateText = "发布未通过校验";
std::string latestFileDateText(const Release& release, std::optional<ReleaseRefusal> refusal);

// The rows under "其他插件:", in drawing order: d912pxy in DX9, ReShade, and
// SweetFX in DX9 while arcdps is not ticked.
std::vector<std::size_t> otherRowsShown(const AppState& state);
// d912pxy's three profiles follow its row while it is ticked.
bool showsD912pxyProfiles(const AppState& state);
// The support rows, which have no check box, while they download.
std::vector<std::size_t> supportRowsShown(const AppState& state);
// The fill of a row's download bar: full once its file is settled without a
// failure, else what the download has reached.
float shownProgress(const PluginEntry& row);

}  // namespace tervalis
