#include "app/fonts.h"

#include <imgui.h>

#include <cstdio>
#include <cstdlib>

#include "platform/desktop.h"

namespace tervalis::app {

namespace {

constexpr float kFontPixels = 15.0f;

// The fonts live in the program's own read-only data: the atlas must not free them.
ImFont* addFont(ImGuiIO& io, std::string_view bytes, bool merge, const ImWchar* ranges) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    config.MergeMode = merge;
    return io.Fonts->AddFontFromMemoryTTF(const_cast<char*>(bytes.data()),
                                          static_cast<int>(bytes.size()), kFontPixels, &config,
                                          ranges);
}

}  // namespace

void loadFonts(ImGuiIO& io) {
    const auto cjk = platform::embeddedResource(platform::kCjkFontResource);
    if (!cjk) {
        return;
    }
    ImFont* font_ = addFont(io, *cjk, false, io.Fonts->GetGlyphRangesChineseFull());
    // The Chinese font has no Latin letters or digits; the first font's glyphs
    // win, so the Latin one only fills what is missing.
    static const ImWchar kLatinRanges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0};
    if (const auto latin = platform::embeddedResource(platform::kLatinFontResource)) {
        addFont(io, *latin, true, kLatinRanges);
    }
    // A resource that is there but is no font is a broken build, not a player's problem.
    if (font_ == nullptr || !io.Fonts->Build()) {
        std::fputs("Assertion failed: font_ != nullptr\n", stderr);
        std::abort();
    }
}

}  // namespace tervalis::app
