#include <cstdio>

#include "platform/platform.h"

namespace tervalis::platform {

std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string text;
    char block[65536];
    bool ok = true;
    for (std::size_t got = 0; ok && (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        ok = text.size() + got <= maxBytes;
        if (ok) {
            text.append(block, got);
        }
    }
    ok = ok && std::ferror(file) == 0;
    std::fclose(file);
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

}  // namespace tervalis::platform
