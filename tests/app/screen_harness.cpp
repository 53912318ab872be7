/*
 * Runs a draw function in Dear ImGui frames and keeps the labelled items of the last one, paired
 * from two test-engine hooks. The hooks are free functions that are handed no harness, so they
 * reach it through g_harness, which leaves room for one harness at a time. Mouse and key methods
 * write into ImGuiIO and draw a frame after each change. Labels are looked up in the frame before,
 * so one must be drawn before an item can be clicked.
 */
#include "screen_harness.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/fonts.h"

namespace tervalis::test {

namespace {

ScreenHarness* g_harness = nullptr;
constexpr float kFrameSeconds = 1.0f / 60.0f;

}  // namespace

// Items report their rectangle when added and, around that, their label (a tab
// item before it is added): both are matched by id once the frame is drawn.
struct HookAccess {
    static void itemAdd(ImGuiID id, const ImRect& rect) {
        // Items without an id, such as plain text, report 0 and could not be told apart.
        if (g_harness != nullptr && id != 0) {
            g_harness->rects_[id] = rect;
        }
    }
    static void itemInfo(ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
        if (g_harness == nullptr || label == nullptr) {
            return;
        }
        g_harness->collecting_.push_back(
            {id, {label, {}, {}, (flags & ImGuiItemStatusFlags_Checked) != 0}});
    }
};

ScreenHarness::ScreenHarness(std::function<void()> draw, Glyphs glyphs) : draw_(std::move(draw)) {
    context_ = ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGuiIO& io = ImGui::GetIO();
    // Without a settings file no window position is carried from one test to the next.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(340.0f, 550.0f);
    io.DeltaTime = kFrameSeconds;
    // Outside the display, so nothing is hovered until a test moves the mouse.
    io.MousePos = ImVec2(-1.0f, -1.0f);
    // Keys are pressed by their ImGuiKey, as a backend maps its own.
    for (int key = 0; key < ImGuiKey_COUNT; ++key) {
        io.KeyMap[key] = key;
    }
    if (glyphs == Glyphs::FullRanges) {
        app::loadFonts(io);
    } else {
        app::loadStartFonts(io);
    }
    // Dear ImGui calls the item hooks only while this is on.
    GImGui->TestEngineHookItems = true;
    g_harness = this;
}

ScreenHarness::~ScreenHarness() {
    g_harness = nullptr;
    ImGui::DestroyContext(context_);
}

void ScreenHarness::frame() {
    drawFrame(false);
}

// Dear ImGui's text log records every text the frame rendered; a top-level
// window's end finishes the log, which then lands on the clipboard. While it
// logs, a list clipper draws every line, so it is only on when asked for.
bool ScreenHarness::showsText(const std::string& text) {
    drawFrame(true);
    return text_.find(text) != std::string::npos;
}

void ScreenHarness::drawFrame(bool logText) {
    collecting_.clear();
    rects_.clear();
    ImGui::NewFrame();
    if (logText) {
        // An empty log leaves the clipboard alone, so without this a frame with no text would give
        // the text of an earlier one.
        ImGui::SetClipboardText("");
        ImGui::LogToClipboard();
    }
    draw_();
    if (logText) {
        // Does nothing when a window's end has already finished the log.
        ImGui::LogFinish();
        text_ = ImGui::GetClipboardText();
    }
    ImGui::Render();
    items_.clear();
    // Pairing waits for the whole frame, as a label can come before its rectangle. A label whose
    // id gave no rectangle is dropped; when an id is added twice, the later rectangle counts.
    for (const auto& [id, item] : collecting_) {
        const auto added = rects_.find(id);
        if (added != rects_.end()) {
            items_.push_back(item);
            items_.back().min = added->second.Min;
            items_.back().max = added->second.Max;
        }
    }
}

void ScreenHarness::frames(int count) {
    for (int i = 0; i < count; ++i) {
        frame();
    }
}

// The whole label must match, any ## part included; of several equal labels the first one reported
// is found.
std::optional<DrawnItem> ScreenHarness::find(const std::string& label) const {
    for (const DrawnItem& item : items_) {
        if (item.label == label) {
            return item;
        }
    }
    return std::nullopt;
}

DrawnItem ScreenHarness::item(const std::string& label) const {
    const auto found = find(label);
    // EXPECT lets the test go on: a missing item comes back empty, and a click on it lands at 0,
    // 0.
    EXPECT_TRUE(found.has_value()) << "no item \"" << label << "\" in the last frame";
    return found.value_or(DrawnItem{});
}

void ScreenHarness::moveTo(ImVec2 position) {
    ImGui::GetIO().MousePos = position;
    frame();
}

void ScreenHarness::hover(const std::string& label) {
    moveTo(item(label).center());
}

void ScreenHarness::click(const std::string& label) {
    clickAt(item(label).center());
}

// Dear ImGui sees a press or release by comparing the button with the frame before, so each needs
// its own frame; both within one would be lost.
void ScreenHarness::clickAt(ImVec2 position) {
    moveTo(position);
    ImGui::GetIO().MouseDown[0] = true;
    frame();
    ImGui::GetIO().MouseDown[0] = false;
    frame();
}

void ScreenHarness::pressKey(ImGuiKey key) {
    ImGui::GetIO().KeysDown[key] = true;
    frame();
    ImGui::GetIO().KeysDown[key] = false;
    frame();
}

void ScreenHarness::drag(const std::string& from, const std::string& to) {
    // Both centres are taken before the press, because items may move while one is dragged.
    const ImVec2 start = item(from).center();
    const ImVec2 end = item(to).center();
    moveTo(start);
    ImGui::GetIO().MouseDown[0] = true;
    frame();
    constexpr int kSteps = 6;
    for (int step = 1; step <= kSteps; ++step) {
        const float t = static_cast<float>(step) / kSteps;
        // From y 100 to y 160 the steps give 111, 121, 131, 141, 151 and 161; the move to the end
        // then takes back the extra pixel.
        moveTo(ImVec2(start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t + 1.0f));
    }
    moveTo(end);
    ImGui::GetIO().MouseDown[0] = false;
    frame();
    // The frame before handles the release; this one lets items_ show what the drop changed.
    frame();
}

void ScreenHarness::wheel(ImVec2 at, float notches) {
    // The wheel scrolls the window under the mouse, so the mouse has to be there first.
    moveTo(at);
    ImGui::GetIO().MouseWheel = notches;
    frame();
    ImGui::GetIO().MouseWheel = 0.0f;
    frame();
}

// Child regions are named "<parent>/<name>_<id>".
std::optional<ScrollState> childScroll(const std::string& name) {
    for (ImGuiWindow* window : GImGui->Windows) {
        const std::string windowName = window->Name;
        // The slash and underscore bound the name: "##optx" matches "Main/##optx_1A2B3C4D" but not
        // "Main/##optx2_1A2B3C4D".
        if (windowName.find("/" + name + "_") != std::string::npos) {
            return ScrollState{window->Scroll.y, window->ScrollMax.y, window->ScrollMax.x,
                               window->ScrollbarX};
        }
    }
    return std::nullopt;
}

std::optional<ImRect> shownTooltip() {
    for (ImGuiWindow* window : GImGui->Windows) {
        // Dear ImGui keeps windows in its list after they stop being drawn, hence the check for
        // Active; a tooltip can also be Hidden while its size is still being measured.
        if ((window->Flags & ImGuiWindowFlags_Tooltip) != 0 && window->Active && !window->Hidden) {
            return ImRect(window->Pos,
                          ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y));
        }
    }
    return std::nullopt;
}

}  // namespace tervalis::test

// The item hooks Dear ImGui calls when built for a test engine.
void ImGuiTestEngineHook_ItemAdd(ImGuiContext*, const ImRect& rect, ImGuiID id) {
    tervalis::test::HookAccess::itemAdd(id, rect);
}
void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID id, const char* label,
                                  ImGuiItemStatusFlags flags) {
    tervalis::test::HookAccess::itemInfo(id, label, flags);
}
// Dear ImGui built for a test engine refers to this hook and the next, so both must exist for the
// program to link.
void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}
const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) {
    return nullptr;
}
