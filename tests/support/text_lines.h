#pragma once

#include <string>
#include <vector>

namespace tervalis::test {

// A text's lines without their line feeds, to damage one, and back.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> split;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        split.push_back(text.substr(start, end - start));
    }
    return split;
}

inline std::string joined(const std::vector<std::string>& split) {
    std::string text;
    for (const std::string& line : split) {
        text += line + "\n";
    }
    return text;
}

}  // namespace tervalis::test
