#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tervalis::tools {

// What a release zip must be, beyond what buildReleaseZip always writes.
struct ReleaseZipRules {
    // Exactly these entries, in this order.
    std::vector<std::string> names;
    // The moment every entry is dated (SOURCE_DATE_EPOCH of the build).
    std::int64_t unixTime = 0;
    // Entries that Windows' Notepad must show right: UTF-8 with a byte-order
    // mark and CRLF line ends.
    std::vector<std::string> windowsTexts;
    // An entry in `sha256sum` format that names every other entry, in order;
    // empty when there is none.
    std::string digestList;
};

// The first way in which `archive` is not a release zip as the rules and
// buildReleaseZip describe it, or none. Besides the rules: every entry's name
// is flagged UTF-8 and is UTF-8, with no other flag, no extra field and no
// comment; it is a plain file readable by all; its local header repeats its
// central one; its data reads back to its size and CRC-32; the entries and the
// central directory follow each other with no byte between them, and the
// archive ends with its end record.
std::optional<std::string> checkReleaseZip(const std::string& archive,
                                           const ReleaseZipRules& rules);

}  // namespace tervalis::tools
