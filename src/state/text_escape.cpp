/*
 * Walks text one well-formed UTF-8 sequence at a time, so that control characters are found as
 * characters and not as stray bytes: the 0x85 within E5 85 B3 is part of an ordinary Chinese
 * character. Both public functions rest on the same two tests, sequenceLength and then
 * isControlSequence, but treat a malformed byte differently: hasControlCharacter steps over it,
 * escapeForDisplay writes it as hex.
 */
#include "state/text_escape.h"

#include <cstddef>

namespace tervalis {

namespace {

// Without the cast, a byte such as 0xE5 would turn negative where char is signed and miss the
// range checks.
unsigned byteAt(std::string_view text, std::size_t index) {
    return static_cast<unsigned char>(text[index]);
}

// The length of the well-formed UTF-8 sequence at `index` (no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0 when there is none.
std::size_t sequenceLength(std::string_view text, std::size_t index) {
    const unsigned lead = byteAt(text, index);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte's range is narrowed for four leads: below E0 A0 or F0 90 the form is
        // overlong, above ED 9F lies a surrogate, above F4 8F the code passes U+10FFFF.
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    // Covers a sequence cut off by the end of the text, and keeps the reads below in bounds.
    if (text.size() - index < length) {
        return 0;
    }
    const unsigned second = byteAt(text, index + 1);
    if (second < low || second > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        const unsigned next = byteAt(text, index + i);
        if (next < 0x80 || next > 0xBF) {
            return 0;
        }
    }
    return length;
}

bool isControlSequence(std::string_view text, std::size_t index, std::size_t length) {
    const unsigned lead = byteAt(text, index);
    if (length == 1) {
        return lead < 0x20 || lead == 0x7F;
    }
    // Needs no lower bound: sequenceLength has already required a second byte of at least 0x80.
    return length == 2 && lead == 0xC2 && byteAt(text, index + 1) <= 0x9F;
}

void appendHex(std::string& out, unsigned byte) {
    static const char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

}  // namespace

bool hasControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(text, i);
        if (length != 0 && isControlSequence(text, i, length)) {
            return true;
        }
        i += length == 0 ? 1 : length;
    }
    return false;
}

std::string escapeForDisplay(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(text, i);
        // One byte is escaped and the scan resumes at the next, so E5 followed by "A" gives
        // "\xe5A" and the "A" survives.
        if (length == 0) {
            appendHex(out, byteAt(text, i));
            ++i;
            continue;
        }
        if (!isControlSequence(text, i, length)) {
            out.append(text.substr(i, length));
        } else if (text[i] == '\r') {
            out += "\\r";
        } else if (text[i] == '\n') {
            out += "\\n";
        } else if (text[i] == '\t') {
            out += "\\t";
        } else {
            for (std::size_t k = 0; k < length; ++k) {
                appendHex(out, byteAt(text, i + k));
            }
        }
        i += length;
    }
    return out;
}

}  // namespace tervalis
