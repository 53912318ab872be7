/*
 * Draws the help text, wrapped to the width at hand, in a box of fixed height, with buttons below
 * it that open links.
 */
#include <imgui.h>

#include <string>

#include "app/screen.h"
#include "app/wrapped_text.h"
#include "shell/help_page.h"

namespace tervalis::app {

namespace {

constexpr float kTextHeight = 380.0f;

}  // namespace

void drawHelpTab(Screen& screen) {
    ImGui::BeginChild("##optx22w", ImVec2(0.0f, 0.0f), true, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::BeginChild("tutorial", ImVec2(0.0f, kTextHeight), true);
    // Built at the first draw and kept for every later frame.
    static const std::string kText = helpText();
    const std::string& text =
        screen.helpWrap.at(kText, ImGui::GetContentRegionAvail().x, textWidth);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::EndChild();
    int position = 0;
    for (const HelpLink& link : helpLinks()) {
        // Two links to a row: positions 0 and 1 share the first, 2 starts the next.
        if (position++ % 2 == 1) {
            ImGui::SameLine();
        }
        if (ImGui::SmallButton(link.label)) {
            screen.openUrl(link.url);
        }
    }
    ImGui::EndChild();
}

}  // namespace tervalis::app
