/*
 * Turns the bytes of a settings file into UTF-8 text and looks through such text, line by line,
 * for what SimpleIni would not keep. Decoding has to come first: in UTF-16 each ASCII character
 * carries a zero byte, which the scan would report as NulByte. The two public functions share no
 * state and signal trouble in opposite ways: an empty result is the failure of settingsText but
 * the good outcome of findTextFault.
 */
#include "state/settings_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tervalis {

namespace {

constexpr std::string_view kUtf8Signature = "\xEF\xBB\xBF";

// Does no range check of its own: settingsText has already refused unpaired surrogates and joined
// the pairs. U+20AC takes the three-byte branch and comes out as E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// What SimpleIni reads whole: leading blanks are skipped; ";" and "#" start a
// comment; "[" a section name that must close on its line with nothing after
// it; anything else is a key, which needs a name and an "=". It skips other
// lines, drops what follows "]", and lets an unclosed "[" swallow the lines
// after it into the section's name.
bool isWholeLine(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return true;
    }
    const char first = line[start];
    if (first == ';' || first == '#') {
        return true;
    }
    if (first == '[') {
        const std::size_t close = line.find(']', start);
        // A "]" at the very end passes, since a search from past the last character finds nothing.
        // "[a] ; note" fails on the ";".
        return close != std::string_view::npos &&
               line.find_first_not_of(" \t", close + 1) == std::string_view::npos;
    }
    return first != '=' && line.find('=', start) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> settingsText(const std::string& bytes) {
    const bool little = bytes.rfind("\xFF\xFE", 0) == 0;
    const bool big = bytes.rfind("\xFE\xFF", 0) == 0;
    if (!little && !big) {
        return bytes;
    }
    // The mark itself is two bytes, so an odd size means half a unit at the end. Past this check
    // unitAt can read i + 1 for every even i below the size.
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto unitAt = [&](std::size_t i) {
        const auto first = static_cast<std::uint8_t>(bytes[i]);
        const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
        return little ? std::uint32_t{first} | std::uint32_t{second} << 8
                      : std::uint32_t{first} << 8 | std::uint32_t{second};
    };
    std::string text;
    // An upper bound: a two-byte unit becomes at most three bytes, and a four-byte surrogate pair
    // becomes four.
    text.reserve(bytes.size() * 3 / 2);
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        std::uint32_t code = unitAt(i);
        // A pair is consumed whole below, so a low surrogate met here has no high one before it.
        if (isLowSurrogate(code)) {
            return std::nullopt;
        }
        if (isHighSurrogate(code)) {
            if (i + 2 >= bytes.size() || !isLowSurrogate(unitAt(i + 2))) {
                return std::nullopt;
            }
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
            i += 2;
        }
        appendUtf8(text, code);
    }
    return text;
}

std::optional<TextFault> findTextFault(const std::string& text) {
    const std::string_view all(text);
    std::size_t begin = all.rfind(kUtf8Signature, 0) == 0 ? kUtf8Signature.size() : 0;
    for (int line = 1;; ++line) {
        std::size_t end = all.find_first_of("\r\n", begin);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        const std::string_view content = all.substr(begin, end - begin);
        if (content.find('\0') != std::string_view::npos) {
            return TextFault{TextFault::Kind::NulByte, line};
        }
        if (!isWholeLine(content)) {
            return TextFault{TextFault::Kind::UnreadableLine, line};
        }
        // Text that is empty or ends in a line break comes here with an empty last line, which
        // counts as blank.
        if (end == all.size()) {
            return std::nullopt;
        }
        // CR LF is one break, a lone CR or LF is one too; taking CR LF as two would push the line
        // numbers ahead.
        begin = end + (all.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

}  // namespace tervalis
