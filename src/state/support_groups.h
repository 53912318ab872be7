#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tervalis {

// The lines ("QQ群1:123456") of the support groups a setting names, in its
// order: "label:number" entries separated by ';'. A group without a number
// ("QQ群2:", or the placeholder "QQ群2:未设置") has no line.
std::vector<std::string> supportGroupLines(std::string_view setting);
// The groups this build names (TERVALIS_SUPPORT_GROUPS).
const std::vector<std::string>& supportGroups();

// The text of the box that closes a good install: where to turn with a
// problem and the groups, one a line; only the first line when there is no
// group to turn to.
std::string installDoneText(const std::vector<std::string>& groups = supportGroups());

}  // namespace tervalis
