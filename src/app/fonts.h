#pragma once

struct ImFontAtlas;
struct ImGuiIO;

namespace tervalis::app {

// The embedded Chinese font at 15 px, with the Latin font merged in for the
// letters and digits it lacks. Without the Chinese font nothing is added and
// Dear ImGui's built-in font stays.

// Adds the fonts to the context's atlas with the full Chinese ranges and builds it.
void loadFonts(ImGuiIO& io);
// Adds the fonts to `atlas` with the full Chinese ranges and builds it: the
// rasterising takes a few tenths of a second.
void buildFullAtlas(ImFontAtlas& atlas);
// Adds the fonts to the context's atlas with only the glyphs of the program's
// own texts and builds it, fast enough for the first frame. False without the
// Chinese font.
bool loadStartFonts(ImGuiIO& io);

}  // namespace tervalis::app
