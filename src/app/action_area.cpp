/*
 * Draws the part of the window where the user starts work: a notice about the game when one is
 * due, then the one area that chooseActionArea picks, then recovery buttons if the state asks for
 * them. It runs anew for each frame and decides nothing itself; views, labels and visibility come
 * from the shell functions, and a press goes back to them with the state. Work that a press starts
 * is kept in screen.jobs, which later frames consult to see whether something is still changing.
 */
#include <imgui.h>

#include <cstring>

#include "app/screen.h"
#include "app/wrapped_text.h"
#include "shell/action_area.h"
#include "shell/action_buttons.h"
#include "shell/addon_switch.h"
#include "shell/game_change.h"
#include "shell/recovery.h"

namespace tervalis::app {

namespace {

const ImVec4 kReminderText(1.0f, 0.2f, 1.0f, 1.0f);
const ImVec4 kDateGateText(1.0f, 0.0f, 1.0f, 1.0f);
const ImVec4 kPuzzleButton(0.8f, 0.5f, 0.5f, 1.0f);
// Apart from the reminders' colour: news, not a standing request.
const ImVec4 kGameNoticeText(1.0f, 0.8f, 0.25f, 1.0f);
// Dear ImGui pairs a drag with a target by this string, so source and target have to use the same
// one.
constexpr const char* kPuzzlePayload = "DND_DEMO_CELL";

void coloredText(const ImVec4& color, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

// Each button is both drag source and drop target; what travels is the position of the dragged
// word, so dropping word 2 on word 0 calls drop(2, 0).
void orderPuzzle(Screen& screen) {
    coloredText(kReminderText, "左右拖动下列按钮使其正确排序\r\n排序正确既可点击安装插件按钮");
    for (int n = 0; n < OrderPuzzle::kWords; ++n) {
        // The position is the id, so two words with the same text would still be separate buttons.
        ImGui::PushID(n);
        if (n > 0) {
            ImGui::SameLine();
        }
        ImGui::PushStyleColor(ImGuiCol_Button, kPuzzleButton);
        ImGui::SmallButton(screen.puzzle.word(n).c_str());
        ImGui::PopStyleColor();
        // Source and target both attach to the last item drawn, so no other widget may come
        // between the button and these blocks.
        if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_None)) {
            // Dear ImGui copies the payload, so the address of the loop variable need not outlive
            // this call.
            ImGui::SetDragDropPayload(kPuzzlePayload, &n, sizeof(int));
            ImGui::TextUnformatted(screen.puzzle.word(n).c_str());
            ImGui::EndDragDropSource();
        }
        if (ImGui::BeginDragDropTarget()) {
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(kPuzzlePayload)) {
                int from = 0;
                std::memcpy(&from, payload->Data, sizeof from);
                screen.puzzle.drop(from, n);
            }
            ImGui::EndDragDropTarget();
        }
        ImGui::PopID();
    }
    // Checked after the loop, so a drop made in this frame already counts.
    endPuzzleWhenSolved(screen.state, screen.puzzle);
}

// Beside the last button when it fits, so the lines below stay in view.
void besideWhenItFits(const char* label) {
    // A button is its text plus padding on both sides: 60 of text with a padding of 4 needs 68.
    const float width = ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    // The room left can only be measured from beside the last button, so the cursor goes there
    // first and NewLine takes it back when the label is too wide.
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x < width) {
        ImGui::NewLine();
    }
}

void switchButton(Screen& screen, bool dateGate) {
    const SwitchButtonView view =
        switchButtonView(screen.state, screen.switchLook, screen.jobs.anyChanging(), dateGate);
    if (!view.shown) {
        return;
    }
    besideWhenItFits(view.label);
    // Both tests read the same view, taken before the press, so BeginDisabled and EndDisabled stay
    // paired even if the press changes the state.
    if (!view.enabled) {
        ImGui::BeginDisabled();
    }
    if (settledButton(screen.settled, view.label)) {
        // The callback holds a reference to screen, so screen must outlive every call of it.
        askToSwitchAddons(screen.state,
                          [&screen](Job<SwitchOutcomeKind> job) { screen.jobs.addonSwitch = job; });
    }
    if (!view.enabled) {
        ImGui::EndDisabled();
    }
    // Without this flag a disabled button never counts as hovered, and its tooltip would not show.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        wrappedTooltip(view.tooltip);
    }
}

void dateGate(Screen& screen) {
    ImGui::PushStyleColor(ImGuiCol_Text, kDateGateText);
    ImGui::TextUnformatted(dateGateText(screen.state).c_str());
    ImGui::TextUnformatted("非美服客户端 提前安装后果自负!");
    ImGui::PopStyleColor();
    if (settledButton(screen.settled, "确定并关闭工具")) {
        screen.endProgram(0);
    }
    ImGui::SameLine();
    if (settledButton(screen.settled, "我要提前安装")) {
        installBeforeUpdateDay(screen.state);
    }
    switchButton(screen, true);
}

void progress(Screen& screen) {
    const ProgressView view = progressView(screen.state);
    ImGui::TextUnformatted(view.text);
    ImGui::ProgressBar(progressFraction(screen.state), ImVec2(-1.0f, 0.0f));
    // The button is drawn by the call on the right, so it appears only while the view offers
    // cancelling.
    if (view.cancelButton && settledButton(screen.settled, kCancelWaitLabel)) {
        cancelFetchWait(screen.jobs);
    }
}

void buttons(Screen& screen) {
    for (int line = 0; line < 3; ++line) {
        coloredText(kReminderText, "请确认已将游戏设置为窗口全屏模式!");
    }
    for (const ActionButtonSlot& slot : actionButtons(screen.state.dxMode)) {
        if (slot.sameLine) {
            ImGui::SameLine();
        }
        if (settledButton(screen.settled, slot.label)) {
            pressActionButton(slot.button, screen.state, screen.settings, screen.jobs);
        }
        if (slot.tooltip != nullptr && ImGui::IsItemHovered()) {
            wrappedTooltip(slot.tooltip);
        }
    }
    if (showsUndoButton(screen.state, screen.jobs.anyChanging())) {
        besideWhenItFits(kUndoLabel);
        if (settledButton(screen.settled, kUndoLabel)) {
            askToUndoLastRun(screen.state, [&screen](Job<bool> undo) { screen.jobs.undo = undo; });
        }
        if (ImGui::IsItemHovered()) {
            wrappedTooltip(kUndoTooltip);
        }
    }
    switchButton(screen, false);
}

void recovery(Screen& screen) {
    for (const RecoveryButtonSlot& slot :
         recoveryButtons(screen.fetchRefusal.refusal().has_value())) {
        if (settledButton(screen.settled, slot.label)) {
            pressRecoveryButton(slot.button, screen.state, screen.source, screen.openUrl,
                                screen.jobs);
        }
    }
}

}  // namespace

void drawActionArea(Screen& screen) {
    if (showsGameNotice(screen.state, screen.gameChange.noticeShown(),
                        screen.switchLook.entryFilesInPlace)) {
        for (const char* line : kGameChangedNotice) {
            coloredText(kGameNoticeText, line);
        }
    }
    switch (chooseActionArea(screen.state)) {
        case ActionArea::OrderPuzzle:
            orderPuzzle(screen);
            // Returns rather than breaks, so the recovery buttons never appear under the puzzle.
            return;
        case ActionArea::DateGate:
            dateGate(screen);
            break;
        case ActionArea::Progress:
            progress(screen);
            break;
        case ActionArea::Buttons:
            buttons(screen);
            break;
    }
    if (showsRecoveryButtons(screen.state)) {
        recovery(screen);
    }
}

}  // namespace tervalis::app
