#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tervalis::test {

// An item a frame drew, as Dear ImGui reports it to a test engine.
struct DrawnItem {
    std::string label;
    ImVec2 min;
    ImVec2 max;
    bool checked = false;
    ImVec2 center() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};

// Which glyphs the harness's font atlas holds: the full Chinese ranges, as the
// window holds them once it has built them, or only those of the program's own
// texts, as the window starts with.
enum class Glyphs { FullRanges, ProgramTexts };

// Real Dear ImGui frames without a window: the program's fonts, a 340 × 550
// display, the mouse fed in frame by frame (this Dear ImGui has no input
// queue), and every button, check box, radio button and tab the last frame
// drew, by label.
class ScreenHarness {
  public:
    // No frame is drawn until the test asks for one.
    explicit ScreenHarness(std::function<void()> draw, Glyphs glyphs = Glyphs::FullRanges);
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    void frame();
    void frames(int count);

    // Items of the last frame that were not clipped away.
    const std::vector<DrawnItem>& items() const { return items_; }
    std::optional<DrawnItem> find(const std::string& label) const;
    // Draws a frame and tells whether it rendered the text (labels included).
    bool showsText(const std::string& text);
    // Everything the last showsText frame rendered.
    const std::string& text() const { return text_; }
    bool shown(const std::string& label) const { return find(label).has_value(); }
    // Fails the test when the item is not there.
    DrawnItem item(const std::string& label) const;

    void hover(const std::string& label);
    // Move, press, release: three frames, as a player's click.
    void click(const std::string& label);
    void clickAt(ImVec2 position);
    // Down, up: two frames.
    void pressKey(ImGuiKey key);
    // Press on one item, move past the drag threshold, release over the other.
    void drag(const std::string& from, const std::string& to);
    // Turns the mouse wheel over a point (positive scrolls up).
    void wheel(ImVec2 at, float notches);

  private:
    friend struct HookAccess;
    void moveTo(ImVec2 position);
    void drawFrame(bool logText);

    std::function<void()> draw_;
    ImGuiContext* context_;
    std::vector<DrawnItem> items_;
    std::vector<std::pair<ImGuiID, DrawnItem>> collecting_;
    std::map<ImGuiID, ImRect> rects_;
    std::string text_;
};

// Scroll position and its largest value of the child region `name` ("##optx"),
// as the last frame left it, and whether it showed its horizontal scroll bar.
struct ScrollState {
    float y;
    float maxY;
    float maxX;
    bool horizontalBar;
};
std::optional<ScrollState> childScroll(const std::string& name);

// Where the last frame drew a tooltip, if it drew one.
std::optional<ImRect> shownTooltip();

}  // namespace tervalis::test
