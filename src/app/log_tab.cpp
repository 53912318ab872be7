#include <imgui.h>

#include <string_view>

#include "app/screen.h"

namespace tervalis::app {

namespace {

// At or near the end the view follows new lines; scrolled further up it stays.
constexpr float kFollowFromScroll = 0.95f;

float lineWidth(std::string_view line) {
    return ImGui::CalcTextSize(line.data(), line.data() + line.size()).x;
}

}  // namespace

// Only the visible lines are drawn, so a frame costs the same for a log of ten
// lines and one of hundreds of thousands.
void drawLogTab(Screen& screen) {
    // The whole log, for a player asking for help.
    if (ImGui::Button(kLogCopyButton)) {
        ImGui::SetClipboardText(screen.state.logText().c_str());
    }
    ImGui::SameLine();
    ImGui::TextDisabled("%s", kLogFileHint);
    screen.log.update(screen.state, lineWidth);
    // The horizontal range is the widest line of the whole log, not of the lines
    // in view: the scroll bar neither comes and goes as the view moves nor takes
    // the bottom line's room away every other frame while the view follows the end.
    ImGui::SetNextWindowContentSize(ImVec2(screen.log.widestLine(), 0.0f));
    ImGui::BeginChild("##optx", ImVec2(0.0f, 0.0f), true, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(screen.log.lineCount()));
    while (clipper.Step()) {
        for (int index = clipper.DisplayStart; index < clipper.DisplayEnd; ++index) {
            const std::string_view line = screen.log.line(static_cast<std::size_t>(index));
            ImGui::TextUnformatted(line.data(), line.data() + line.size());
        }
    }
    clipper.End();
    ImGui::PopStyleVar();
    if (ImGui::GetScrollY() >= kFollowFromScroll * ImGui::GetScrollMaxY()) {
        ImGui::SetScrollHereY(1.0f);
    }
    ImGui::EndChild();
}

}  // namespace tervalis::app
