/*
 * Keeps a three-line record of the game's executable and tells whether the file has changed since.
 * recordGameVersion() takes a stamp of Gw2-64.exe and writes it as "name=value" lines;
 * gameChangeSinceRecord() reads those back, takes a fresh stamp and compares the two. Both stamps
 * carry the version in its escaped form, so the text from the record can be compared as it stands.
 */
#include "state/game_record.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include <type_traits>

#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/file_replace.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

// Three short lines: a larger file is not ours.
constexpr std::uint64_t kMaxRecordBytes = 4096;

std::string recordPath(const std::string& gameDir, const char* name) {
    return gameDir + platform::nativePath(std::string(kCacheFolder) + "\\" + name);
}

// The whole text a decimal number, within its type.
template <typename Number>
std::optional<Number> number(const std::string& text) {
    // strtoll would skip leading blanks and take a "+", so other characters are refused first. A
    // misplaced minus, as in "1-2", stops strtoll early and fails the test of *end.
    if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // An overflow shows only in errno, hence the reset above. Reading goes through long long, so a
    // size above 9223372036854775807 is refused even for an unsigned type.
    if (errno != 0 || *end != '\0' || (value < 0 && !std::is_signed<Number>::value)) {
        return std::nullopt;
    }
    return static_cast<Number>(value);
}

}  // namespace

std::optional<GameFileStamp> readGameFileStamp(const std::string& gameDir) {
    const std::string path = gameDir + platform::nativePath("\\Gw2-64.exe");
    const auto stamp = platform::fileStamp(path);
    if (!stamp) {
        return std::nullopt;
    }
    return GameFileStamp{stamp->size, stamp->lastWrite,
                         escapeForDisplay(platform::productVersion(path))};
}

std::optional<GameFileStamp> readGameRecord(const std::string& gameDir) {
    platform::PlainFileFault fault{};
    const auto text = platform::readPlainFile(recordPath(gameDir, kGameRecordFileName), gameDir,
                                              kMaxRecordBytes, fault);
    if (!text) {
        return std::nullopt;
    }
    // "name=value" a line, CR LF or LF.
    std::map<std::string, std::string> values;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            // A name given twice keeps its last value; lines without "=" are passed over.
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    // A missing name gives an empty string here, which number() refuses. The version may be empty,
    // so its presence is asked with count() instead.
    const auto size = number<std::uint64_t>(values["size"]);
    const auto modified = number<std::int64_t>(values["modified"]);
    // A time no file system gives (before 1970, after 9999) is no record of ours.
    constexpr std::int64_t kLastTime = 253402300799;
    if (!size || !modified || *modified < 0 || *modified > kLastTime ||
        values.count("version") == 0) {
        return std::nullopt;
    }
    return GameFileStamp{*size, *modified, values["version"]};
}

bool recordGameVersion(const AppState& state) {
    const auto stamp = readGameFileStamp(state.gameDir);
    if (!stamp) {
        return false;
    }
    const std::string text = "size=" + std::to_string(stamp->size) +
                             "\r\nmodified=" + std::to_string(stamp->modified) +
                             "\r\nversion=" + stamp->version + "\r\n";
    return replaceFile(recordPath(state.gameDir, kGameRecordFileName),
                       recordPath(state.gameDir, kGameRecordTempFileName), text);
}

std::optional<GameChange> gameChangeSinceRecord(const std::string& gameDir) {
    const auto recorded = readGameRecord(gameDir);
    if (!recorded) {
        return std::nullopt;
    }
    const auto now = readGameFileStamp(gameDir);
    if (!now || *now == *recorded) {
        return std::nullopt;
    }
    return GameChange{*recorded, *now};
}

}  // namespace tervalis
