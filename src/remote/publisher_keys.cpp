/*
 * Collects publisher keys from the build's setting and, where the build allows it, from an
 * environment variable. Both texts go through addPublisherKeys, which only appends, so the sources
 * add up in one list.
 */
#include "remote/publisher_keys.h"

#include <cstdlib>
#include <string>

#include "state/build_settings.h"

namespace tervalis {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) {
        return {};
    }
    // For " ab " the first kept character is at 1 and the last at 2, giving length 2.
    return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

}  // namespace

void addPublisherKeys(PublisherKeys& keys, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view part = trimmed(text.substr(0, end));
        // Blank parts, as in "K1;;K2" or after a closing ';', do not count as a key text and leave
        // `required` alone.
        if (!part.empty()) {
            keys.required = true;
            if (auto key = parsePublicKey(part)) {
                keys.keys.push_back(*key);
            }
        }
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

PublisherKeys publisherKeysFromSettings() {
    PublisherKeys keys;
    addPublisherKeys(keys, build::kPublisherKeys);
    if (build::kKeysFromEnvironment) {
        if (const char* added = std::getenv("TERVALIS_PUBLISHER_KEY")) {
            addPublisherKeys(keys, added);
        }
    }
    return keys;
}

}  // namespace tervalis
