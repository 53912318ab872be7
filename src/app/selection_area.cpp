#include <imgui.h>

#include <algorithm>

#include "app/screen.h"
#include "app/wrapped_text.h"
#include "shell/selection_rules.h"
#include "shell/selection_view.h"

namespace tervalis::app {

namespace {

const ImVec4 kFailedBar(0.89f, 0.15f, 0.15f, 1.00f);
const ImVec4 kBar(0.15f, 0.89f, 0.15f, 1.00f);
// Darker than a download's bar, so that the white caption on it reads well.
const ImVec4 kInstalledBar(0.13f, 0.55f, 0.20f, 1.00f);
const ImVec4 kWaitingBar(0.80f, 0.52f, 0.05f, 1.00f);
const ImVec4 kWrongBar(0.75f, 0.13f, 0.13f, 1.00f);
// Muted: the add-on is there, and only waits to be switched on.
const ImVec4 kOffBar(0.35f, 0.40f, 0.48f, 1.00f);

const ImVec4& toneColour(RowTone tone) {
    switch (tone) {
        case RowTone::Waiting:
            return kWaitingBar;
        case RowTone::Wrong:
            return kWrongBar;
        case RowTone::Off:
            return kOffBar;
        default:
            return kInstalledBar;
    }
}

// The tooltip wraps at the window's edge: it cannot leave the window.
void helpMarker(const std::string& text) {
    ImGui::TextDisabled("(帮助)");
    if (ImGui::IsItemHovered()) {
        wrappedTooltip(text);
    }
}

// The bar ends where the window does: past its edge the percentage of a full
// bar would be cut off. While it downloads it shows its pace, in full in its
// tooltip.
// While nothing runs it shows what its files are.
void downloadBar(const Screen& screen, std::size_t position, float width) {
    const PluginEntry& row = screen.state.plugins[position];
    const auto pace = screen.pace.caption(position);
    const auto states = screen.rows.states();
    const auto idle = states ? rowCaption((*states)[position]) : std::nullopt;
    const ImVec2 size(std::min(width, ImGui::GetContentRegionAvail().x), 0.0f);
    if (idle) {
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram, toneColour(idle->tone));
        ImGui::ProgressBar(idle->fill, size, idle->text);
    } else {
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram, row.downloadFailed ? kFailedBar : kBar);
        ImGui::ProgressBar(shownProgress(row), size, pace ? pace->shortText.c_str() : nullptr);
    }
    ImGui::PopStyleColor();
    // The catalogue is dimmed while the run works; its tooltip is read in full.
    if (pace && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 1.0f);
        wrappedTooltip(pace->fullText);
        ImGui::PopStyleVar();
    }
}

// A catalogue row: its check box, its help marker and its download bar.
void catalogueRow(Screen& screen, std::size_t position, float columnOffset) {
    AppState& state = screen.state;
    PluginEntry& row = state.plugins[position];
    bool ticked = row.selected;
    if (ImGui::Checkbox(row.displayName.c_str(), &ticked)) {
        row.selected = ticked;
        if (ticked) {
            warnAfterTicking(position);
        }
    }
    ImGui::SameLine();
    helpMarker(row.helpText);
    ImGui::SameLine(columnOffset);
    downloadBar(screen, position, columnOffset);
}

void d912pxyProfiles(AppState& state) {
    static const char* const kProfiles[] = {"4+16G", "8+16G", "低配置"};
    for (int profile = 0; profile < 3; ++profile) {
        if (profile > 0) {
            ImGui::SameLine();
        }
        if (ImGui::RadioButton(kProfiles[profile], state.d912pxyProfile == profile)) {
            state.d912pxyProfile = profile;
        }
    }
}

}  // namespace

void drawSelectionArea(Screen& screen) {
    AppState& state = screen.state;
    const auto release = state.release();
    screen.pace.observe(state, *release, screen.clock());
    screen.rows.follow(state, screen.jobs);
    ImGui::Text("最新文件日期: %s",
                latestFileDateText(*release, screen.fetchRefusal.refusal()).c_str());
    ImGui::TextUnformatted("游戏DX版本:");
    const bool busy = state.busy;
    if (busy) {
        ImGui::BeginDisabled();
    }
    if (ImGui::RadioButton("DX9模式", state.dxMode == 0)) {
        state.dxMode = 0;
    }
    ImGui::SameLine();
    if (ImGui::RadioButton("DX11模式", state.dxMode == 1)) {
        state.dxMode = 1;
    }
    ImGui::TextUnformatted("ARCDPS系列插件:");
    const float columnOffset = 1.8f * ImGui::GetItemRectSize().x;
    // The rows a pixel closer together: with every row, the undo and the
    // recovery buttons shown, the panel still needs no scroll bar.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x,
                                                          ImGui::GetStyle().ItemSpacing.y - 1));

    // Extensions need arcdps: unticking it clears them in the same frame.
    catalogueRow(screen, kArcdps, columnOffset);
    applySelectionRules(state);
    for (std::size_t position = kArcdps + 1; position <= kLastArcdpsExtension; ++position) {
        catalogueRow(screen, position, columnOffset);
    }

    ImGui::TextUnformatted("其他插件:");
    for (std::size_t position : otherRowsShown(state)) {
        catalogueRow(screen, position, columnOffset);
        if (position == kD912pxy && showsD912pxyProfiles(state)) {
            d912pxyProfiles(state);
        }
    }
    // A tick that breaks a rule (SweetFX beside d912pxy or ReShade) is undone
    // before the frame ends.
    applySelectionRules(state);

    ImGui::PopStyleVar();

    for (std::size_t position : supportRowsShown(state)) {
        ImGui::TextUnformatted(state.plugins[position].displayName.c_str());
        ImGui::SameLine(columnOffset);
        downloadBar(screen, position, columnOffset);
    }
    if (busy) {
        ImGui::EndDisabled();
    }
}

}  // namespace tervalis::app
