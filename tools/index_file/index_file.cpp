/*
 * Reads a folder's index.txt in two steps: readIndexLines() splits the text into first word and
 * rest, and readReleaseIndex() interprets those lines as settings or packages. A later setting
 * line replaces an earlier one, while packages add up in file order.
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
        // A line of blanks yields no first word and is dropped here too.
        if (!(words >> parsed.first) || parsed.first[0] == '#') {
            continue;
        }
        std::getline(words >> std::ws, parsed.rest);
        lines.push_back(std::move(parsed));
    }
    return lines;
}

ReleaseIndex readReleaseIndex(const std::string& folder) {
    ReleaseIndex index;
    const auto lines = readIndexLines(folder + "/index.txt");
    for (const IndexLine& line : lines.value_or(std::vector<IndexLine>{})) {
        std::istringstream words(line.rest);
        if (line.first == "fileday") {
            index.fileday = line.rest;
        } else if (line.first == "date") {
            words >> index.yer >> index.mos >> index.days;
        } else if (line.first == "dxmd5") {
            words >> index.dxmd5;
        } else if (line.first == "sha256") {
            index.sha256 = true;
        } else {
            // Any other first word is taken as a package id and must start with a number, or
            // std::stoi throws.
            IndexedPackage package{std::stoi(line.first), ""};
            words >> package.name;
            index.packages.push_back(package);
        }
    }
    return index;
}

}  // namespace tervalis::tools
