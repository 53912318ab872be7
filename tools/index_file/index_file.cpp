/*
 * Reads a text file line by line, splitting each kept line into its first word and the remainder.
 */
#include "index_file.h"

#include <fstream>
#include <sstream>

namespace tervalis::tools {

std::optional<std::vector<IndexLine>> readIndexLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::vector<IndexLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream words(line);
        IndexLine parsed{line, "", ""};
        // Extraction fails on a blank line, so first[0] is read only when a word exists; indented
        // '#' lines are skipped too.
        if (!(words >> parsed.first) || parsed.first[0] == '#') {
            continue;
        }
        std::getline(words >> std::ws, parsed.rest);
        lines.push_back(std::move(parsed));
    }
    return lines;
}

}  // namespace tervalis::tools
