#include "support/files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "state/file_basics.h"

namespace tervalis::test {

void writeFile(const std::string& path, const std::string& content) {
    // The program's own folder creation: narrow paths in the system's code page.
    const auto cut = path.find_last_of("/\\");
    if (cut != std::string::npos) {
        createDirectories(path.substr(0, cut));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tervalis::test
