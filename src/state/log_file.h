#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace tervalis {

// The log kept as a file for a player to share when asking for help: each
// line appended and flushed as it comes, as the log shows it, with the access
// token never written.
class LogFile {
  public:
    struct Options {
        // A file that has reached this size when it is opened becomes the one
        // earlier file kept, and a new file begins.
        std::uint64_t earlierFromBytes = std::uint64_t{1} << 20;
        // Written as "***" wherever it appears; empty: nothing to hide.
        std::string secret;
    };

    // The file at `path`, opened to append to; nothing when it cannot be.
    static std::unique_ptr<LogFile> open(const std::string& path, const std::string& earlierPath,
                                         const Options& options);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void write(std::string text);

  private:
    LogFile(std::FILE* file, std::string secret) : file_(file), secret_(std::move(secret)) {}

    std::FILE* file_;
    std::string secret_;
};

}  // namespace tervalis
