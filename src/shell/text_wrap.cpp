#include "shell/text_wrap.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace tervalis {

namespace {

// Marks that belong to what stands before them, and those that belong to what
// follows; a line end drawn as nothing ("\r") stays with its line too.
constexpr const char* kClosingMarks[] = {",",  ".",  "!",  "?",  ":",  ";",  ")",  "]",  "}",
                                         "%",  "\r", "，", "。", "！", "？", "：", "；", "、",
                                         "）", "》", "」", "』", "】", "”",  "’",  "…",  "～"};
constexpr const char* kOpeningMarks[] = {"(", "[", "{", "（", "《", "「", "『", "【", "“", "‘"};

bool startsWithOneOf(const std::string& piece, const char* const* marks, std::size_t count) {
    return std::any_of(marks, marks + count, [&piece](const char* mark) {
        return piece.compare(0, std::strlen(mark), mark) == 0;
    });
}

bool endsWithOneOf(const std::string& piece, const char* const* marks, std::size_t count) {
    return std::any_of(marks, marks + count, [&piece](const char* mark) {
        const std::size_t length = std::strlen(mark);
        return piece.size() >= length && piece.compare(piece.size() - length, length, mark) == 0;
    });
}

// The pieces of a line between the places where it may be broken.
std::vector<std::string> breakablePieces(const std::string& line) {
    std::vector<std::string> pieces;
    std::string piece;
    const auto end = [&] {
        if (piece.empty()) {
            return;
        }
        // A mark after a blank belongs to what follows (" .tervalis-kept-"):
        // the blank stays a place to break.
        const bool glued = !pieces.empty() &&
                           ((startsWithOneOf(piece, kClosingMarks, std::size(kClosingMarks)) &&
                             pieces.back().back() != ' ') ||
                            endsWithOneOf(pieces.back(), kOpeningMarks, std::size(kOpeningMarks)));
        if (glued) {
            pieces.back() += piece;
        } else {
            pieces.push_back(std::move(piece));
        }
        piece.clear();
    };
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead < 0x80) {
            piece += line[i++];
            if (lead == ' ' || lead == '\\' || lead == '/') {
                end();
            }
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        end();
        piece = line.substr(i, length);
        end();
        i += length;
    }
    end();
    return pieces;
}

}  // namespace

std::string wrapToWidth(const std::string& text, float width, const TextMeasure& measure) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::string line =
            text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        // Continued lines start under the text of the first, past its "  - ".
        std::string indent(std::min(line.find_first_not_of(" -"), line.size()), ' ');
        if (measure(indent) * 2 > width) {
            indent.clear();
        }
        float used = 0.0f;
        bool lineStart = true;
        for (const std::string& piece : breakablePieces(line)) {
            // A blank at the end of a line may pass the edge: it is dropped there.
            const std::string seen =
                piece.back() == ' ' ? piece.substr(0, piece.size() - 1) : piece;
            const float pieceWidth = measure(seen);
            if (!lineStart && used + pieceWidth > width) {
                out.erase(out.find_last_not_of(' ') + 1);
                out += '\n' + indent;
                used = measure(indent);
            }
            lineStart = false;
            out += piece;
            used += piece.size() == seen.size() ? pieceWidth : measure(piece);
        }
        if (newline == std::string::npos) {
            break;
        }
        out += '\n';
        start = newline + 1;
    }
    return out;
}

const std::string& WrappedText::at(const std::string& text, float width,
                                   const TextMeasure& measure) {
    if (width != width_ || text != text_) {
        wrapped_ = wrapToWidth(text, width, measure);
        text_ = text;
        width_ = width;
    }
    return wrapped_;
}

}  // namespace tervalis
