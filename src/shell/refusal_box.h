#pragma once

#include <string>

#include "remote/release_refusal.h"

namespace tervalis {

// The box of a release refused: what failed and what the player can do;
// nothing was downloaded or changed.
inline constexpr const char* kRefusalCaption = "发布未通过校验!";
std::string refusalBoxText(ReleaseRefusal kind);

// Raises that box. The window's fetch watch does so once per fetch; whatever
// finds a refusal when an install takes the release does so too.
void showReleaseRefusal(ReleaseRefusal kind);

}  // namespace tervalis
