#pragma once

#include <array>
#include <string>

namespace tervalis {

// The help tab's text, with the build's support groups in it.
const std::string& helpText();

struct HelpLink {
    const char* label;
    const char* url;
};

// The link buttons, two per line, left then right.
const std::array<HelpLink, 8>& helpLinks();

}  // namespace tervalis
