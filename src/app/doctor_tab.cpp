#include <imgui.h>

#include "app/screen.h"
#include "app/wrapped_text.h"
#include "shell/doctor_tab.h"

namespace tervalis::app {

void drawDoctorTab(Screen& screen) {
    DoctorTab& tab = screen.doctor;
    const std::uint64_t inputs = screen.doctorInputs.follow(screen.state, screen.jobs);
    tab.shown(inputs);
    const DoctorTabView view = tab.view();
    ImGui::TextUnformatted(view.status.c_str());
    ImGui::BeginDisabled(view.running);
    if (ImGui::Button(kDoctorRecheckButton)) {
        tab.recheck(inputs);
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(view.text.empty());
    if (ImGui::Button(kDoctorCopyButton)) {
        ImGui::SetClipboardText(tab.copyText().c_str());
    }
    ImGui::EndDisabled();
    // Wrapped here, at names' edges, not by Dear ImGui, which cuts inside them;
    // a name wider than the view scrolls sideways.
    ImGui::BeginChild("doctor", ImVec2(0.0f, 0.0f), true, ImGuiWindowFlags_HorizontalScrollbar);
    if (view.toTop) {
        ImGui::SetScrollY(0.0f);
    }
    const std::string& text = tab.wrapped(ImGui::GetContentRegionAvail().x, textWidth);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::EndChild();
}

}  // namespace tervalis::app
