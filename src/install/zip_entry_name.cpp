#include "install/zip_entry_name.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/platform.h"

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
        name.erase(0, first + 4);
        return true;
    }
    if (name.size() >= 3 && name[0] == '.' && name[1] == '.' && isSlash(name[2])) {
        name.erase(0, 3);
        return true;
    }
    return false;
}

bool equalsIgnoringCase(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != word[i]) {
            return false;
        }
    }
    return i == text.size();
}

// Windows opens a device for these names whatever their extension and case, and
// trims a trailing dot or blank, so such a name never writes the file it says.
bool isRefusedWindowsName(const std::string& component) {
    if (component.back() == '.' || component.back() == ' ') {
        return true;
    }
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
        if (equalsIgnoringCase(base, device)) {
            return true;
        }
    }
    return base.size() == 4 && std::isdigit(static_cast<unsigned char>(base[3])) != 0 &&
           (equalsIgnoringCase(base.substr(0, 3), "COM") ||
            equalsIgnoringCase(base.substr(0, 3), "LPT"));
}

}  // namespace

std::string sanitizeEntryName(std::string name) {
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
