#include <imgui.h>

#include "app/screen.h"
#include "app/window_size.h"
#include "shell/action_area.h"

namespace tervalis::app {

namespace {

constexpr float kTightFramePaddingY = 2.0f;
constexpr float kTightItemSpacingY = 2.0f;

}  // namespace

void drawPanel(Screen& screen) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSize(
        ImVec2(static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight)),
        ImGuiCond_Always);
    // The scroll bar shows only should the content ever grow taller than the
    // window: nothing may vanish below the edge for good.
    ImGui::Begin(
        "TervalisVC2", nullptr,
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    if (ImGui::BeginTabBar("MyTabBar")) {
        if (ImGui::BeginTabItem("安装和更新")) {
            // The recovery buttons need three more lines than the window has
            // room for: tighter lines keep the offline route in view in every
            // mode, with d912pxy's profiles and SweetFX's row shown.
            const bool recovery = showsRecoveryButtons(screen.state);
            if (recovery) {
                ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                                    ImVec2(ImGui::GetStyle().FramePadding.x, kTightFramePaddingY));
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                                    ImVec2(ImGui::GetStyle().ItemSpacing.x, kTightItemSpacingY));
            }
            drawSelectionArea(screen);
            drawActionArea(screen);
            if (recovery) {
                ImGui::PopStyleVar(2);
            }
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
        if (ImGui::BeginTabItem("检查")) {
            drawDoctorTab(screen);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
}

}  // namespace tervalis::app
