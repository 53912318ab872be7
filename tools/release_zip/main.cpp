// tervalis-release-zip: packs the release's files into one ZIP archive whose
// bytes are the same on every machine that builds the same commit, and checks
// a packed release.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "release_zip.h"
#include "release_zip_check.h"

namespace {

const char kUsage[] =
    "Usage: SOURCE_DATE_EPOCH=SECONDS tervalis-release-zip OUTPUT NAME=FILE...\n"
    "       SOURCE_DATE_EPOCH=SECONDS tervalis-release-zip --check ZIP [--text NAME]...\n"
    "                                 [--digests NAME] NAME...\n"
    "Writes the files into the ZIP archive OUTPUT in the order given, each under\n"
    "its NAME (UTF-8), dated SOURCE_DATE_EPOCH in UTC and readable by all.\n"
    "--check: exits 0 when ZIP is such an archive and holds exactly the NAMEs in\n"
    "that order, each --text entry UTF-8 with a byte-order mark and CRLF line ends,\n"
    "and the --digests entry (sha256sum's format) naming every other entry in order;\n"
    "else says what is wrong and exits 1.\n";

// Reads a file unchanged, in binary mode so that line ends are not converted; false when it cannot
// be opened.
bool readWhole(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    data = bytes.str();
    // A failed open leaves `in` neither good nor at its end. An empty file counts as read: copying
    // no characters marks `bytes` as failed, not `in`, so `bytes` is not tested.
    return in.good() || in.eof();
}

// Takes OUTPUT at index 0 and the NAME=FILE pairs after it. Returns the exit status: 2 for wrong
// usage, 1 for a failure with the files.
int pack(const std::vector<std::string>& arguments, long long unixTime) {
    std::vector<tervalis::tools::ReleaseEntry> entries;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Splits at the first equals sign, so `a.txt=dir/x=1` stores the file dir/x=1 as a.txt. A
        // name therefore cannot contain that sign, and an empty one is refused.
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
    // Opened only now, after all input is read and the archive is built, so a failure before this
    // leaves an existing OUTPUT as it was.
    std::ofstream out(arguments[0], std::ios::binary | std::ios::trunc);
    out << *archive;
    // Closing writes out what is still buffered, so the test after it also notices a disk that
    // filled up at the end.
    out.close();
    if (!out) {
        std::cerr << "tervalis-release-zip: cannot write " << arguments[0] << "\n";
        return 1;
    }
    return 0;
}

int check(const std::vector<std::string>& arguments, long long unixTime) {
    tervalis::tools::ReleaseZipRules rules;
    rules.unixTime = unixTime;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const bool option = arguments[i] == "--text" || arguments[i] == "--digests";
        // An option in last place has no value to take.
        if (option && i + 1 == arguments.size()) {
            std::cerr << kUsage;
            return 2;
        }
        if (arguments[i] == "--text") {
            // The value goes into its own rule only, so a text entry must also be given as a plain
            // NAME to be in the expected list. The same holds for --digests, where a repeated
            // option replaces the earlier value.
            rules.windowsTexts.push_back(arguments[++i]);
        } else if (arguments[i] == "--digests") {
            rules.digestList = arguments[++i];
        } else {
            rules.names.push_back(arguments[i]);
        }
    }
    std::string archive;
    if (!readWhole(arguments[0], archive)) {
        std::cerr << "tervalis-release-zip: cannot read " << arguments[0] << "\n";
        return 1;
    }
    // The result holds a description of the problem, so an empty one means the archive passed.
    if (const auto problem = tervalis::tools::checkReleaseZip(archive, rules)) {
        std::cerr << "tervalis-release-zip: " << arguments[0] << ": " << *problem << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool checking = !arguments.empty() && arguments[0] == "--check";
    if (checking) {
        // With the option gone, both modes find the archive's path at index 0 and their own
        // arguments from 1 on.
        arguments.erase(arguments.begin());
    }
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (arguments.size() < 2 || epoch == nullptr) {
        std::cerr << kUsage;
        return 2;
    }
    char* end = nullptr;
    const long long unixTime = std::strtoll(epoch, &end, 10);
    // strtoll stops at the first character it cannot use, so `end` must stand on the terminator:
    // `1700000000x` is refused. An empty variable would pass that test with the value 0, hence the
    // separate check.
    if (*epoch == '\0' || *end != '\0') {
        std::cerr << "tervalis-release-zip: SOURCE_DATE_EPOCH is not a number of seconds\n";
        return 2;
    }
    return checking ? check(arguments, unixTime) : pack(arguments, unixTime);
}
