#pragma once

#include <array>
#include <string>
#include <vector>

#include "state/support_groups.h"

namespace tervalis {

// The help tab's text, with the support groups' lines in it (none where the
// build names no group).
std::string helpText(const std::vector<std::string>& groups = supportGroups());

struct HelpLink {
    const char* label;
    const char* url;
};

// The link buttons, two per line, left then right.
const std::array<HelpLink, 8>& helpLinks();

}  // namespace tervalis
