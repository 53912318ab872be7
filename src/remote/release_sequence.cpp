#include "remote/release_sequence.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/file_replace.h"

namespace tervalis {

namespace {

// Two keys' lines are a few dozen bytes: a larger file is not ours.
constexpr std::uint64_t kMaxSequenceFileBytes = 4096;

}  // namespace

std::optional<std::map<std::string, std::uint64_t>> acceptedSequences(const AppState& state) {
    std::map<std::string, std::uint64_t> sequences;
    const std::string path = cacheFilePath(state, kSequenceFileName);
    if (!platform::pathExists(path)) {
        return sequences;
    }
    const auto text = platform::readWholeFile(path, kMaxSequenceFileBytes);
    if (!text) {
        return std::nullopt;
    }
    // "<key id> <sequence>" per line; a line that does not read so is passed over.
    std::istringstream lines(*text);
    std::string keyId;
    std::string number;
    while (lines >> keyId >> number) {
        if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 19) {
            continue;
        }
        std::uint64_t& kept = sequences[keyId];
        kept = std::max<std::uint64_t>(kept, std::strtoull(number.c_str(), nullptr, 10));
    }
    return sequences;
}

bool recordSequence(const AppState& state, const std::string& keyId, std::uint64_t sequence) {
    auto sequences = acceptedSequences(state);
    if (!sequences) {
        return false;
    }
    std::uint64_t& kept = (*sequences)[keyId];
    if (kept >= sequence && platform::pathExists(cacheFilePath(state, kSequenceFileName))) {
        return true;
    }
    kept = std::max(kept, sequence);
    std::string text;
    for (const auto& [id, number] : *sequences) {
        text += id + " " + std::to_string(number) + "\r\n";
    }
    return replaceFile(cacheFilePath(state, kSequenceFileName),
                       cacheFilePath(state, kSequenceTemporaryFileName), text);
}

}  // namespace tervalis
