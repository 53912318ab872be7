#include "state/cache_files.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "state/device_names.h"

namespace tervalis {

namespace {

std::string withoutTrailingDotsAndBlanks(std::string name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    return name;
}

std::string without(std::string text, std::string_view characters) {
    text.erase(std::remove_if(
                   text.begin(), text.end(),
                   [characters](char c) { return characters.find(c) != std::string_view::npos; }),
               text.end());
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Upper case only: the name was upper-cased before.
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F');
}

// What Windows builds a short name from: the long name without leading dots,
// its stem (before the last dot) without blanks and dots, and the first three
// characters of its extension; upper case.
struct ShortNameParts {
    std::string stem;
    std::string extension;
};

ShortNameParts shortNameParts(const std::string& longName) {
    std::string name = asciiUpper(longName);
    name.erase(0, name.find_first_not_of('.'));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return {without(name, " "), ""};
    }
    return {without(name.substr(0, dot), " ."), without(name.substr(dot + 1), " ").substr(0, 3)};
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The part before "~": up to six leading characters of the stem, or, once a
// folder holds many alike names, one or two of them and four hex digits.
bool couldBeShortStem(const std::string& shortStem, const std::string& stem) {
    if (shortStem.empty()) {
        return false;
    }
    if (shortStem.size() <= 6 && startsWith(stem, shortStem)) {
        return true;
    }
    for (std::size_t kept = 1; kept <= 2; ++kept) {
        if (shortStem.size() == kept + 4 && startsWith(stem, shortStem.substr(0, kept)) &&
            std::all_of(shortStem.begin() + static_cast<std::ptrdiff_t>(kept), shortStem.end(),
                        isHexDigit)) {
            return true;
        }
    }
    return false;
}

// `name` is already upper case and without trailing dots and blanks.
bool couldBeShortNameOf(const std::string& name, const ShortNameParts& reserved) {
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos) {
        return false;
    }
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    const std::size_t tilde = base.rfind('~');
    if (base.size() > 8 || extension.size() > 3 || tilde == std::string::npos ||
        tilde + 1 == base.size() ||
        !std::all_of(base.begin() + static_cast<std::ptrdiff_t>(tilde) + 1, base.end(), isDigit)) {
        return false;
    }
    return extension == reserved.extension &&
           couldBeShortStem(base.substr(0, tilde), reserved.stem);
}

}  // namespace

std::string cacheFilePath(const AppState& state, const std::string& name) {
    return gamePath(state, std::string(kCacheFolder) + "\\" + name);
}

bool isReservedCacheName(const std::string& name) {
    const std::string windowsName = asciiUpper(withoutTrailingDotsAndBlanks(name));
    const std::string damaged = asciiUpper(kDamagedFolderPrefix);
    if (startsWith(windowsName, damaged) ||
        couldBeShortNameOf(windowsName, shortNameParts(kDamagedFolderPrefix))) {
        return true;
    }
    for (const char* own : kCacheOwnNames) {
        if (windowsName == asciiUpper(own) ||
            couldBeShortNameOf(windowsName, shortNameParts(own))) {
            return true;
        }
    }
    return false;
}

}  // namespace tervalis
