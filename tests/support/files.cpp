/*
 * Writes, reads and lists files for the tests, byte for byte in binary mode, and makes repeatable
 * filler data.
 */
#include "support/files.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "state/file_basics.h"

namespace tervalis::test {

void writeFile(const std::string& path, const std::string& content) {
    // The program's own folder creation: narrow paths in the system's code page.
    const auto cut = path.find_last_of("/\\");
    // A bare file name has no folder to create.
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
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, std::string> folderContents(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = entry.path().lexically_relative(folder).string();
        // Links come first because is_directory() follows them: a link to a folder would otherwise
        // be listed as a folder.
        if (entry.is_symlink()) {
            contents[relative] = "<link>" + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            contents[relative] = "<folder>";
        } else {
            contents[relative] = readFile(entry.path().string());
        }
    }
    return contents;
}

std::string noiseBytes(std::size_t size) {
    std::string data(size, '\0');
    std::uint32_t value = 1;
    for (char& byte : data) {
        // The seed is fixed, so equal sizes give equal bytes, starting with 0x41. The top byte is
        // taken because the low bits of such a generator repeat after short periods.
        value = value * 1103515245u + 12345u;
        byte = static_cast<char>(value >> 24);
    }
    return data;
}

}  // namespace tervalis::test
