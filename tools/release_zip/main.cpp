// tervalis-release-zip: packs the release's files into one ZIP archive whose
// bytes are the same on every machine that builds the same commit.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "release_zip.h"

namespace {

const char kUsage[] =
    "Usage: SOURCE_DATE_EPOCH=SECONDS tervalis-release-zip OUTPUT NAME=FILE...\n"
    "Writes the files into the ZIP archive OUTPUT in the order given, each under\n"
    "its NAME (UTF-8), dated SOURCE_DATE_EPOCH in UTC and readable by all.\n";

bool readWhole(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    data = bytes.str();
    return in.good() || in.eof();
}

}  // namespace

int main(int argc, char** argv) {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (argc < 3 || epoch == nullptr) {
        std::cerr << kUsage;
        return 2;
    }
    char* end = nullptr;
    const long long unixTime = std::strtoll(epoch, &end, 10);
    if (*epoch == '\0' || *end != '\0') {
        std::cerr << "tervalis-release-zip: SOURCE_DATE_EPOCH is not a number of seconds\n";
        return 2;
    }
    std::vector<tervalis::tools::ReleaseEntry> entries;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::cerr << kUsage;
            return 2;
        }
        tervalis::tools::ReleaseEntry entry{argument.substr(0, equals), ""};
        if (!readWhole(argument.substr(equals + 1), entry.data)) {
            std::cerr << "tervalis-release-zip: cannot read " << argument.substr(equals + 1)
                      << "\n";
            return 1;
        }
        entries.push_back(std::move(entry));
    }
    const auto archive = tervalis::tools::buildReleaseZip(entries, unixTime);
    if (!archive) {
        std::cerr << "tervalis-release-zip: the files do not fit one ZIP archive\n";
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << *archive;
    out.close();
    if (!out) {
        std::cerr << "tervalis-release-zip: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
