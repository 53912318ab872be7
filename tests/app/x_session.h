#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace tervalis::test {

// An X server (Xvfb, no window manager) and what a player does on it: find a
// window by its title, click into it, press Enter, close it as a window
// manager would, and take its picture.
class XSession {
  public:
    // A server of the test's own.
    XSession();
    // A server that is already running, such as the one Wine draws on.
    explicit XSession(const std::string& display);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool started() const { return display_ != nullptr; }
    // The DISPLAY value for programs shown here.
    const std::string& name() const { return name_; }

    using WindowId = unsigned long;
    // A mapped top-level window whose title (UTF-8) is `title`.
    std::optional<WindowId> findWindow(const std::string& title);
    // The titles of the mapped top-level windows. Under Wine a message box is
    // one of them, titled with its caption.
    std::vector<std::string> windowTitles();
    // The root window: the whole screen, every window on it included.
    WindowId screen() const;
    bool exists(WindowId window);
    // The window's picture is no longer one plain colour: the program has
    // drawn its first frame.
    bool hasDrawn(WindowId window);

    // The window's size, as a player would drag its border to, and as it is.
    void resize(WindowId window, int width, int height);
    std::optional<std::pair<int, int>> size(WindowId window);

    // A left click at a point of the window's client area.
    void click(WindowId window, int x, int y);
    // The pointer rests on a point of the client area, as over an item whose
    // tooltip the player reads.
    void pointAt(WindowId window, int x, int y);
    void pressEnter(WindowId window);
    // WM_DELETE_WINDOW, as a window manager's close button sends it.
    void close(WindowId window);
    // Turns the mouse wheel over a point of the client area: `clicks` away from
    // the player (up) when positive, towards (down) when negative.
    void scroll(WindowId window, int x, int y, int clicks);
    // The window's picture as a PNG file.
    bool screenshot(WindowId window, const std::string& path);

    struct Picture {
        int width;
        int height;
        std::vector<std::uint8_t> rgb;

        bool operator==(const Picture& other) const {
            return width == other.width && height == other.height && rgb == other.rgb;
        }
        // Red, green and blue of one pixel.
        std::array<int, 3> at(int x, int y) const;
    };
    std::optional<Picture> picture(WindowId window);

  private:
    std::vector<std::pair<WindowId, std::string>> shownWindows();
    void movePointer(WindowId window, int x, int y);

    int serverPid_ = -1;
    std::string name_;
    ::_XDisplay* display_ = nullptr;
};

}  // namespace tervalis::test
