#include <imgui.h>

#include "app/screen.h"

namespace tervalis::app {

namespace {

constexpr float kPanelWidth = 340.0f;
constexpr float kPanelHeight = 550.0f;

}  // namespace

void drawPanel(Screen& screen) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(kPanelWidth, kPanelHeight), ImGuiCond_Always);
    // The scroll bar shows only when the content is taller than the window (DX9
    // with d912pxy's profiles and the recovery buttons): the offline route's
    // last button must not vanish below the edge.
    ImGui::Begin(
        "TervalisVC2", nullptr,
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    if (ImGui::BeginTabBar("MyTabBar")) {
        if (ImGui::BeginTabItem("安装和更新")) {
            drawSelectionArea(screen);
            drawActionArea(screen);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("安装日志")) {
            drawLogTab(screen);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("帮助")) {
            drawHelpTab(screen);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
}

}  // namespace tervalis::app
