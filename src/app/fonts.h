#pragma once

struct ImGuiIO;

namespace tervalis::app {

// Adds the embedded Chinese font at 15 px with the full Chinese ranges, with
// the Latin font merged in for the letters and digits it lacks, and builds the
// atlas. Without the Chinese font the built-in font stays.
void loadFonts(ImGuiIO& io);

}  // namespace tervalis::app
