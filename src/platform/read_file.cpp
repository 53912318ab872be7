/*
 * Reads whole files into strings under a byte limit. Each way in opens a stream through the
 * platform layer, hands it to one shared loop that closes it, and turns the outcome into a fault
 * value that tells a file over the limit from one that could not be read.
 */
#include <cstdio>

#include "platform/platform.h"

namespace tervalis::platform {

namespace {

// Reads the stream to its end and closes it.
std::optional<std::string> readStream(std::FILE* file, std::uint64_t maxBytes, bool& tooLarge) {
    std::string text;
    char block[65536];
    bool fits = true;
    for (std::size_t got = 0; fits && (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        // Checked before the append, so the text never outgrows maxBytes: with a limit of 100, a
        // file of 100 bytes passes and one of 101 ends the loop.
        fits = text.size() + got <= maxBytes;
        if (fits) {
            text.append(block, got);
        }
    }
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    tooLarge = !fits;
    if (!fits || readError) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes) {
    ReadFailure failure{};
    return readWholeFile(path, maxBytes, failure);
}

std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes,
                                         ReadFailure& failure) {
    failure = ReadFailure::CannotRead;
    std::FILE* file = openForReading(path);
    if (file == nullptr) {
        return std::nullopt;
    }
    bool tooLarge = false;
    auto text = readStream(file, maxBytes, tooLarge);
    if (tooLarge) {
        failure = ReadFailure::TooLarge;
    }
    return text;
}

std::optional<std::string> readPlainFile(const std::string& path, const std::string& folder,
                                         std::uint64_t maxBytes, PlainFileFault& fault) {
    const PlainFile opened = openPlainFile(path, folder);
    // On success the fault keeps whatever the open reported, so it means something only when no
    // text comes back.
    fault = opened.fault;
    if (opened.stream == nullptr) {
        return std::nullopt;
    }
    bool tooLarge = false;
    auto text = readStream(opened.stream, maxBytes, tooLarge);
    if (!text) {
        fault = tooLarge ? PlainFileFault::TooLarge : PlainFileFault::CannotRead;
    }
    return text;
}

}  // namespace tervalis::platform
