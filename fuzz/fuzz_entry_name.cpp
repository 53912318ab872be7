// The entry-name rules on arbitrary names: after sanitising and the output-path
// check, a path is never absolute and never holds "..", ":", or a name that
// Windows would open as a device or trim.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "install/zip_entry_name.h"
#include "sandbox.h"

namespace {

std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Written apart from the code under test, from the rule as Windows states it.
bool isRefusedOnWindows(const std::string& component) {
    if (component.back() == '.' || component.back() == ' ') {
        return true;
    }
    std::string base = upper(component.substr(0, component.find('.')));
    base.erase(base.find_last_not_of(' ') + 1);
    static const std::vector<std::string> kDevices = {"CON", "PRN", "AUX", "NUL"};
    for (const std::string& device : kDevices) {
        if (base == device) {
            return true;
        }
    }
    return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
           base[3] >= '0' && base[3] <= '9';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    const auto path = tervalis::relativeOutputPath(tervalis::sanitizeEntryName(name));
    if (!path) {
        return 0;
    }
    if (!path->empty() && (path->front() == '/' || path->front() == '\\')) {
        tervalis::fuzz::fail("absolute: " + *path);
    }
    if (path->find(':') != std::string::npos || path->find('\0') != std::string::npos) {
        tervalis::fuzz::fail("drive, stream or end of string: " + *path);
    }
    // An empty path is the root itself, which a folder entry may name.
    std::size_t start = 0;
    while (!path->empty() && start <= path->size()) {
        const std::size_t end = std::min(path->find_first_of("/\\", start), path->size());
        const std::string component = path->substr(start, end - start);
        if (component.empty() || component == "." || component == ".." ||
            isRefusedOnWindows(component)) {
            tervalis::fuzz::fail("component \"" + component + "\" in " + *path);
        }
        start = end + 1;
    }
    return 0;
}
