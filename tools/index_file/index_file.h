#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tervalis::tools {

// One meaningful line of a sample repository's index.txt: the whole line, its
// first word, and what follows the first word's blank.
struct IndexLine {
    std::string text;
    std::string first;
    std::string rest;
};

// The lines of an index.txt, without blank lines, '#' comments and the CR of
// a CRLF line end; nothing when the file cannot be read.
std::optional<std::vector<IndexLine>> readIndexLines(const std::string& path);

}  // namespace tervalis::tools
