#include <imgui.h>

#include "app/screen.h"
#include "app/window_size.h"
#include "shell/action_area.h"
#include "shell/addon_switch.h"

namespace tervalis::app {

namespace {

constexpr float kTightFramePaddingY = 2.0f;
constexpr float kTighterFramePaddingY = 1.0f;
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
    screen.settled.beginFrame(screen.clock());
    screen.switchLook = lookAtTheSwitch(screen.state.gameDir);
    // Whichever tab is shown: the game's log line and a refusal's box are not
    // kept waiting for it.
    screen.gameChange.follow(screen.state, screen.jobs);
    screen.fetchRefusal.follow(screen.jobs);
    if (ImGui::BeginTabBar("MyTabBar")) {
        if (ImGui::BeginTabItem("安装和更新")) {
            // Tighter lines keep the offline route and the game's notice in
            // view in every mode, with d912pxy's profiles and SweetFX's row shown.
            const TabSpacing spacing =
                firstTabSpacing(showsRecoveryButtons(screen.state),
                                showsGameNotice(screen.state, screen.gameChange.noticeShown(),
                                                screen.switchLook.entryFilesInPlace));
            if (spacing != TabSpacing::Usual) {
                const float paddingY =
                    spacing == TabSpacing::Tighter ? kTighterFramePaddingY : kTightFramePaddingY;
                ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                                    ImVec2(ImGui::GetStyle().FramePadding.x, paddingY));
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                                    ImVec2(ImGui::GetStyle().ItemSpacing.x, kTightItemSpacingY));
            }
            drawSelectionArea(screen);
            drawActionArea(screen);
            if (spacing != TabSpacing::Usual) {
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
