/*
 * Shows the request at the front of the dialog queue as a modal popup, one at a time, and hands
 * the answer back to the queue. It is called for each frame; the popup stays until a button or
 * Enter gives an answer.
 */
#include <imgui.h>

#include <string>

#include "app/screen.h"
#include "app/wrapped_text.h"

namespace tervalis::app {

namespace {

// The window sizes itself to its content, so the text needs a fixed width to wrap at.
constexpr float kTextWidth = 280.0f;

// Like a system box: Enter takes the default answer.
bool enterPressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
}

}  // namespace

void drawDialogs(DialogQueue& dialogs, SettledButtons& settled,
                 SettledButtons::Clock::time_point now) {
    // Comes before the early return, so the settled buttons get the time of frames without a
    // dialog too.
    settled.beginFrame(now);
    const std::optional<DialogQueue::Request> request = dialogs.front();
    if (!request) {
        return;
    }
    // The id keeps two boxes with the same caption apart.
    const std::string title = request->caption + "##box" + std::to_string(request->id);
    if (!ImGui::IsPopupOpen(title.c_str())) {
        ImGui::OpenPopup(title.c_str());
    }
    const ImVec2 center(ImGui::GetIO().DisplaySize.x * 0.5f, ImGui::GetIO().DisplaySize.y * 0.5f);
    ImGui::SetNextWindowPos(center, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // EndPopup may only follow a BeginPopupModal that returned true.
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    const std::string text = wrappedToWidth(request->text, kTextWidth);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    std::optional<bool> answer;
    // Enter is read only for the box with one button; a question has no such shortcut.
    if (request->question) {
        if (settledButton(settled, "是")) {
            answer = true;
        }
        ImGui::SameLine();
        if (settledButton(settled, "否")) {
            answer = false;
        }
    } else if (settledButton(settled, "确定") || enterPressed()) {
        answer = true;
    }
    if (answer) {
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    // The queue hears the answer only after EndPopup, when the popup's drawing is complete.
    if (answer) {
        dialogs.answerFront(*answer);
    }
}

}  // namespace tervalis::app
