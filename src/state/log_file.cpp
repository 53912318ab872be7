/*
 * Appends log text to a file with the configured secret masked, moving a file that has grown too
 * large aside when it is opened.
 */
#include "state/log_file.h"

#include "platform/platform.h"

namespace tervalis {

std::unique_ptr<LogFile> LogFile::open(const std::string& path, const std::string& earlierPath,
                                       const Options& options) {
    // Renaming before opening lets the append begin a new file; if the rename fails, it continues
    // the old one.
    const auto size = platform::fileSize(path);
    if (size && *size >= options.earlierFromBytes) {
        platform::renameReplace(path, earlierPath);
    }
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<LogFile>(new LogFile(file, options.secret));
}

LogFile::~LogFile() {
    std::fclose(file_);
}

void LogFile::write(std::string text) {
    if (!secret_.empty()) {
        // Searching on past the mask keeps a secret such as "*" from matching its own replacement
        // forever.
        for (std::size_t at = text.find(secret_); at != std::string::npos;
             at = text.find(secret_, at + 3)) {
            text.replace(at, secret_.size(), "***");
        }
    }
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

}  // namespace tervalis
