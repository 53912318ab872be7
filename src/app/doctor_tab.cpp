/*
 * Draws the doctor tab from a view taken once per frame, after the tab is told it is shown. A
 * recheck pressed here therefore appears in a later frame's view.
 */
#include <imgui.h>

#include "app/screen.h"
#include "shell/doctor_tab.h"

namespace tervalis::app {

void drawDoctorTab(Screen& screen) {
    DoctorTab& tab = screen.doctor;
    tab.shown();
    const DoctorTabView view = tab.view();
    ImGui::TextUnformatted(view.status.c_str());
    ImGui::BeginDisabled(view.running);
    if (ImGui::Button(kDoctorRecheckButton)) {
        tab.recheck();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(view.text.empty());
    if (ImGui::Button(kDoctorCopyButton)) {
        ImGui::SetClipboardText(tab.copyText().c_str());
    }
    ImGui::EndDisabled();
    ImGui::BeginChild("doctor", ImVec2(0.0f, 0.0f), true);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(view.text.c_str());
    ImGui::PopTextWrapPos();
    // EndChild is required whatever BeginChild returned, unlike with popups.
    ImGui::EndChild();
}

}  // namespace tervalis::app
