#include <imgui.h>

#include "app/screen.h"

namespace tervalis::app {

bool settledButton(SettledButtons& settled, const char* label) {
    const ImGuiID id = ImGui::GetID(label);
    const bool pressed = ImGui::Button(label);
    // Under a box the button cannot be reached: once the box goes, it is new
    // where it stands, as if it had just appeared there.
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
        return false;
    }
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    settled.drawn(id, ButtonRect{min.x, min.y, max.x, max.y}, ImGui::IsItemActivated());
    return pressed && settled.mayAct(id);
}

}  // namespace tervalis::app
