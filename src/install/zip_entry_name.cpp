/*
 * Turns names stored in an archive into relative paths for writing below a root, in two stages.
 * The first strips leading parts until none of the known forms is left; the second splits the rest
 * at either slash and joins it again with the platform's separator. The second refuses colons and
 * parent components itself and does not rely on the first.
 */
#include "install/zip_entry_name.h"

#include <algorithm>
#include <array>

#include "platform/platform.h"
#include "state/device_names.h"

namespace tervalis {

namespace {

bool isSlash(char c) {
    return c == '\\' || c == '/';
}

bool dropOnce(std::string& name) {
    if (name.size() >= 2 && name[1] == ':') {
        name.erase(0, 2);
        return true;
    }
    if (!name.empty() && isSlash(name[0])) {
        name.erase(0, 1);
        return true;
    }
    static const std::array<const char*, 4> kParentSteps = {"\\..\\", "\\../", "/../", "/..\\"};
    std::size_t first = std::string::npos;
    for (const char* step : kParentSteps) {
        first = std::min(first, name.find(step));
    }
    if (first != std::string::npos) {
        // Each step is four characters long, and all up to the end of the earliest goes: "a/../b"
        // becomes "b".
        name.erase(0, first + 4);
        return true;
    }
    if (name.size() >= 3 && name[0] == '.' && name[1] == '.' && isSlash(name[2])) {
        name.erase(0, 3);
        return true;
    }
    return false;
}

// Windows trims a trailing dot or blank, so such a name never writes the file
// it says; a device name opens the device.
bool isRefusedWindowsName(const std::string& component) {
    return component.back() == '.' || component.back() == ' ' || isWindowsDeviceName(component);
}

}  // namespace

std::string sanitizeEntryName(std::string name) {
    // One removal can expose the next: "C:/../x" becomes "/../x", "../x" and then "x". Each round
    // shortens the name, so the loop ends.
    while (dropOnce(name)) {
    }
    return name;
}

std::optional<std::string> relativeOutputPath(const std::string& sanitized) {
    std::string path;
    std::string component;
    auto flush = [&]() -> bool {
        if (component == "..") {
            return false;
        }
        // Skips empty and "." components, so "a//./b" gives just a and b; the test also guards the
        // back() calls in isRefusedWindowsName.
        if (!component.empty() && component != ".") {
            if (isRefusedWindowsName(component)) {
                return false;
            }
            if (!path.empty()) {
                path += platform::kSeparator;
            }
            path += component;
        }
        component.clear();
        return true;
    };
    for (char c : sanitized) {
        // A colon is a drive, a device path or an alternate data stream on Windows.
        if (c == ':' || c == '\0') {
            return std::nullopt;
        }
        if (isSlash(c)) {
            if (!flush()) {
                return std::nullopt;
            }
        } else {
            component += c;
        }
    }
    if (!flush()) {
        return std::nullopt;
    }
    return path;
}

}  // namespace tervalis
