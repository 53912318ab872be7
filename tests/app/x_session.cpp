/*
 * Drives programs' windows over one Xlib connection, either to an Xvfb it starts itself or to a
 * server that already runs. Lookups walk the root window's children and hand out plain window ids,
 * which the other calls take and which go stale once a program destroys its window. Pointer and
 * key input goes through XTest, with pauses so the program can react before the next step. Pixel
 * checks and PNG files build on one capture that turns the server's image into packed RGB bytes.
 * Window calls need an open connection, so started() has to be true first.
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/platform.h"
#include "support/posix/child_run.h"

namespace tervalis::test {

namespace {

// Xvfb names its display within a second; the limit only ends a server that
// hangs before it does.
constexpr std::chrono::milliseconds kXvfbStartLimit{60000};

// Xvfb tells the display it chose through a pipe (-displayfd), so tests never
// race for a display number.
int startXvfb(std::string& name) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return -1;
    }
    // The reading end is the test's alone: Xvfb holding it would keep the pipe
    // open past its end.
    ::fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The writing end is left without close-on-exec, because Xvfb writes to it under the
    // descriptor number passed here as text.
    const pid_t pid = startChild({{"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen",
                                   "0", "1024x768x24", "-nolisten", "tcp"},
                                  {},
                                  "",
                                  devNull,
                                  devNull});
    ::close(devNull);
    ::close(pipeEnds[1]);
    char buffer[32] = {};
    std::size_t got = 0;
    pollfd watched{pipeEnds[0], POLLIN, 0};
    // Reads one byte at a time up to the newline and keeps the buffer's last byte zero. The limit
    // applies to each wait, not to the whole loop. With this process's writing end already closed,
    // a server that dies ends the pipe, so read returns 0 instead of the wait running out.
    while (got < sizeof buffer - 1 &&
           ::poll(&watched, 1, static_cast<int>(kXvfbStartLimit.count())) > 0 &&
           ::read(pipeEnds[0], buffer + got, 1) > 0 && buffer[got] != '\n') {
        ++got;
    }
    ::close(pipeEnds[0]);
    // Nothing was read: a started server is killed and reaped here, since the caller only gets -1
    // and could not end it later. The name stays empty, which keeps the constructor from
    // connecting.
    if (got == 0) {
        return pid > 0 ? (::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0), -1) : -1;
    }
    // Xvfb writes only the number, so "99" becomes ":99".
    name = ":" + std::string(buffer, got);
    return pid;
}

std::string windowTitle(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so up to 4096 bytes of title are read. A window without this
    // property still gives Success but leaves data null, which leads to the older WM_NAME below.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

}  // namespace

std::array<int, 3> XSession::Picture::at(int x, int y) const {
    // Rows lie one after another with three bytes a pixel: in a picture 10 wide, x 2 and y 1 give
    // (1 * 10 + 2) * 3 = 36. The point must lie inside the picture, as no range is checked.
    const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[offset], rgb[offset + 1], rgb[offset + 2]};
}

XSession::XSession() : XSession(std::string()) {}

XSession::XSession(const std::string& display) : name_(display) {
    // An empty name asks for a server of its own; a given one leaves serverPid_ at -1, so the
    // destructor won't end a server it did not start.
    if (name_.empty()) {
        serverPid_ = startXvfb(name_);
    }
    if (!name_.empty()) {
        display_ = XOpenDisplay(name_.c_str());
    }
    // A window that goes away while it is looked at is an answer, not an error
    // that ends the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

XSession::~XSession() {
    // The connection closes before the server is ended: Xlib treats a lost connection as fatal and
    // would exit the test program.
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
    if (serverPid_ > 0) {
        ::kill(serverPid_, SIGTERM);
        ::waitpid(serverPid_, nullptr, 0);
    }
}

std::vector<std::pair<XSession::WindowId, std::string>> XSession::shownWindows() {
    std::vector<std::pair<WindowId, std::string>> shown;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Children come in stacking order, bottom first, so findWindow returns the lowest of several
    // windows with the same title.
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
        return shown;
    }
    for (unsigned int i = 0; i < count; ++i) {
        // A child may be unmapped or destroyed after the query; it then fails this check and is
        // left out.
        if (exists(children[i])) {
            shown.emplace_back(children[i], windowTitle(display_, children[i]));
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return shown;
}

std::optional<XSession::WindowId> XSession::findWindow(const std::string& title) {
    for (const auto& [window, shownTitle] : shownWindows()) {
        if (shownTitle == title) {
            return window;
        }
    }
    return std::nullopt;
}

std::vector<std::string> XSession::windowTitles() {
    std::vector<std::string> titles;
    for (const auto& [window, title] : shownWindows()) {
        titles.push_back(title);
    }
    return titles;
}

XSession::WindowId XSession::screen() const {
    return DefaultRootWindow(display_);
}

bool XSession::exists(WindowId window) {
    XWindowAttributes attributes{};
    // Viewable means mapped with every ancestor mapped too, so a hidden window and a destroyed one
    // both give false.
    return XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

std::optional<XSession::Picture> XSession::picture(WindowId window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return std::nullopt;
    }
    // The server refuses this for a window that is not viewable or reaches past the screen's edge;
    // the error handler swallows the error and the result is null.
    XImage* image =
        XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return std::nullopt;
    }
    Picture result{attributes.width, attributes.height, {}};
    result.rgb.reserve(static_cast<std::size_t>(result.width * result.height * 3));
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x1E90FF
            // becomes 30, 144, 255.
            const unsigned long pixel = XGetPixel(image, x, y);
            result.rgb.push_back(static_cast<std::uint8_t>((pixel >> 16) & 0xff));
            result.rgb.push_back(static_cast<std::uint8_t>((pixel >> 8) & 0xff));
            result.rgb.push_back(static_cast<std::uint8_t>(pixel & 0xff));
        }
    }
    XDestroyImage(image);
    return result;
}

bool XSession::hasDrawn(WindowId window) {
    const auto shot = picture(window);
    if (!shot) {
        return false;
    }
    // Each byte is compared with the same channel of the first pixel: byte 7, the third pixel's
    // green, with byte 1. One differing byte is enough.
    for (std::size_t i = 3; i < shot->rgb.size(); ++i) {
        if (shot->rgb[i] != shot->rgb[i % 3]) {
            return true;
        }
    }
    return false;
}

void XSession::resize(WindowId window, int width, int height) {
    XResizeWindow(display_, window, static_cast<unsigned int>(width),
                  static_cast<unsigned int>(height));
    // Waits until the server has handled the request, not until the program has redrawn at the new
    // size.
    XSync(display_, False);
}

std::optional<std::pair<int, int>> XSession::size(WindowId window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return std::nullopt;
    }
    return std::make_pair(attributes.width, attributes.height);
}

void XSession::movePointer(WindowId window, int x, int y) {
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // XTest moves the pointer in screen coordinates: for a window at 100,50 the point 10,20
    // becomes 110,70.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
    XSync(display_, False);
    // The program sees the pointer arrive before a button goes down.
    platform::nativePause(100);
}

void XSession::pointAt(WindowId window, int x, int y) {
    movePointer(window, x, y);
}

void XSession::click(WindowId window, int x, int y) {
    movePointer(window, x, y);
    // XTest buttons act wherever the pointer is, hence the move first. Press and release are sent
    // apart so the program can see the button held.
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    platform::nativePause(100);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    platform::nativePause(100);
}

void XSession::scroll(WindowId window, int x, int y, int clicks) {
    movePointer(window, x, y);
    // X reports the wheel as buttons 4 (up) and 5 (down).
    const unsigned int button = clicks > 0 ? 4 : 5;
    // One press and release per notch: -3 sends button 5 three times, and 0 only moves the
    // pointer.
    for (int click = 0; click < (clicks > 0 ? clicks : -clicks); ++click) {
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
        XSync(display_, False);
        platform::nativePause(50);
    }
}

void XSession::pressEnter(WindowId window) {
    // Keys go to the focused window, and with no window manager to give focus it is set here,
    // before the key is sent.
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
    platform::nativePause(100);
    const KeyCode enter = XKeysymToKeycode(display_, XK_Return);
    XTestFakeKeyEvent(display_, enter, True, CurrentTime);
    XSync(display_, False);
    platform::nativePause(100);
    XTestFakeKeyEvent(display_, enter, False, CurrentTime);
    XSync(display_, False);
    platform::nativePause(100);
}

void XSession::close(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // This only asks: the program receives the message and decides whether to close, so the window
    // may still exist on return.
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

bool XSession::screenshot(WindowId window, const std::string& path) {
    const auto shot = picture(window);
    // Rows are packed without padding, so the stride is width * 3. False means either no picture
    // or a failed write.
    return shot && stbi_write_png(path.c_str(), shot->width, shot->height, 3, shot->rgb.data(),
                                  shot->width * 3) != 0;
}

}  // namespace tervalis::test
