#include "app/fonts.h"

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/used_text.h"
#include "platform/desktop.h"

namespace tervalis::app {

namespace {

constexpr float kFontPixels = 15.0f;

// The fonts live in the program's own read-only data: the atlas must not free them.
ImFont* addFont(ImFontAtlas& atlas, std::string_view bytes, bool merge, const ImWchar* ranges) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    config.MergeMode = merge;
    return atlas.AddFontFromMemoryTTF(const_cast<char*>(bytes.data()),
                                      static_cast<int>(bytes.size()), kFontPixels, &config, ranges);
}

bool buildFonts(ImFontAtlas& atlas, const ImWchar* ranges) {
    const auto cjk = platform::embeddedResource(platform::kCjkFontResource);
    if (!cjk) {
        return false;
    }
    // The glyphs of the full ranges fill about 2,300 rows of 4,096 pixels:
    // rounding up to a power of two would leave almost half the texture empty.
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    ImFont* font_ = addFont(atlas, *cjk, false, ranges);
    // The Chinese font has no Latin letters or digits; the first font's glyphs
    // win, so the Latin one only fills what is missing.
    static const ImWchar kLatinRanges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0};
    if (const auto latin = platform::embeddedResource(platform::kLatinFontResource)) {
        addFont(atlas, *latin, true, kLatinRanges);
    }
    // A resource that is there but is no font is a broken build, not a player's problem.
    if (font_ == nullptr || !atlas.Build()) {
        std::fputs("Assertion failed: font_ != nullptr\n", stderr);
        std::abort();
    }
    return true;
}

// Latin-1 and the characters of the program's own texts, kept to the full
// ranges so that the full atlas draws everything the first one drew. The
// replacement character is the fallback glyph of both.
std::vector<ImWchar> startRanges(ImFontAtlas& atlas) {
    ImFontGlyphRangesBuilder used;
    used.AddText(kUsedText);
    ImFontGlyphRangesBuilder start;
    start.AddRanges(atlas.GetGlyphRangesDefault());
    start.AddChar(0xFFFD);
    for (const ImWchar* range = atlas.GetGlyphRangesChineseFull(); range[0] != 0; range += 2) {
        for (unsigned int c = range[0]; c <= range[1]; ++c) {
            if (used.GetBit(c)) {
                start.AddChar(static_cast<ImWchar>(c));
            }
        }
    }
    ImVector<ImWchar> built;
    start.BuildRanges(&built);
    return std::vector<ImWchar>(built.begin(), built.end());
}

}  // namespace

void loadFonts(ImGuiIO& io) {
    buildFullAtlas(*io.Fonts);
}

void buildFullAtlas(ImFontAtlas& atlas) {
    buildFonts(atlas, atlas.GetGlyphRangesChineseFull());
}

bool loadStartFonts(ImGuiIO& io) {
    // The atlas keeps a pointer to its ranges.
    static const std::vector<ImWchar> ranges = startRanges(*io.Fonts);
    return buildFonts(*io.Fonts, ranges.data());
}

}  // namespace tervalis::app
