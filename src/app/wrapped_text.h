#pragma once

#include <string>

namespace tervalis::app {

// How wide Dear ImGui's current font draws a piece of text.
float textWidth(const std::string& piece);

// The text broken into lines no wider than `width` in the current font, between
// names: Dear ImGui's own wrapping cuts inside them ("arcdps./ini").
std::string wrappedToWidth(const std::string& text, float width);

// The widest a tooltip's text may be: a tooltip cannot leave the window, so
// wider text would be cut at its edge.
float tooltipTextWidth();
// A tooltip with the text wrapped to that width, for the item just drawn.
void wrappedTooltip(const std::string& text);

}  // namespace tervalis::app
