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

struct IndexedPackage {
    int id;
    std::string name;
};

// What a served folder's index.txt says of its release: "<id> <file>" per
// package, and optional "fileday <text>", "date <year> <month from 0> <day>"
// and "dxmd5 <digest>" lines in place of the defaults below, and a "sha256"
// line for a manifest that names each file's SHA-256 too.
struct ReleaseIndex {
    std::vector<IndexedPackage> packages;
    std::string fileday = "2000-01-01";
    int yer = 2000;
    int mos = 0;
    int days = 1;
    std::string dxmd5;
    bool sha256 = false;
};

// The index of `folder`; the defaults alone when it has none.
ReleaseIndex readReleaseIndex(const std::string& folder);

}  // namespace tervalis::tools
