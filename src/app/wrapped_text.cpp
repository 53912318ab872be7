/*
 * Breaks text into lines that fit before Dear ImGui draws it, measuring in the current font; a
 * context with a font must therefore exist first.
 */
#include "app/wrapped_text.h"

#include <imgui.h>

#include <algorithm>

#include "shell/text_wrap.h"

namespace tervalis::app {

namespace {

constexpr float kTooltipWrapFonts = 35.0f;

}  // namespace

float textWidth(const std::string& piece) {
    return ImGui::CalcTextSize(piece.c_str(), piece.c_str() + piece.size()).x;
}

std::string wrappedToWidth(const std::string& text, float width) {
    return wrapToWidth(text, width, textWidth);
}

float tooltipTextWidth() {
    const ImGuiStyle& style = ImGui::GetStyle();
    // A window 340 wide with a padding of 8 and a safe area of 3 leaves 340 - 16 - 6 = 318 for the
    // text.
    const float fitting = ImGui::GetIO().DisplaySize.x - 2.0f * style.WindowPadding.x -
                          2.0f * style.DisplaySafeAreaPadding.x;
    return std::min(ImGui::GetFontSize() * kTooltipWrapFonts, fitting);
}

void wrappedTooltip(const std::string& text) {
    const std::string wrapped = wrappedToWidth(text, tooltipTextWidth());
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(wrapped.c_str(), wrapped.c_str() + wrapped.size());
    ImGui::EndTooltip();
}

}  // namespace tervalis::app
