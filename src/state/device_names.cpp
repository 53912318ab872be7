/*
 * Reduces a path component to its base name, without extension, trailing blanks or letter case,
 * and compares that with the device names and the numbered ports.
 */
#include "state/device_names.h"

#include <array>

namespace tervalis {

namespace {

bool isPortNumber(const std::string& digit) {
    // The superscripts as UTF-8 and as the single bytes of Windows-1252.
    static const std::array<const char*, 6> kSuperscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3",
                                                             "\xB9",     "\xB2",     "\xB3"};
    if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') {
        return true;
    }
    for (const char* superscript : kSuperscripts) {
        if (digit == superscript) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isWindowsDeviceName(const std::string& component) {
    // The first dot ends the base, so "nul.tar.gz" gives "nul", and "con .txt" gives "con " and
    // then "con".
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    base = asciiUpper(base);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (base == device) {
            return true;
        }
    }
    const std::string port = base.substr(0, 3);
    // "COM12" leaves "12", which is no single digit. The prefix test comes first, since substr(3)
    // would throw on a shorter base.
    return (port == "COM" || port == "LPT") && isPortNumber(base.substr(3));
}

std::string asciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace tervalis
