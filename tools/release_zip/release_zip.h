#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tervalis::tools {

struct ReleaseEntry {
    // The name inside the archive, UTF-8.
    std::string name;
    std::string data;
};

// Builds a ZIP archive whose bytes depend on nothing but the entries and the
// time: entries in the order given, every one dated `unixTime` (as a DOS time
// in UTC), readable by all (0644), its name flagged as UTF-8, with no extra
// fields and no comment. Entries are deflated, or stored where deflating does
// not make them smaller. None when an entry is too large for a ZIP without
// its 64-bit extension or deflating fails.
std::optional<std::string> buildReleaseZip(const std::vector<ReleaseEntry>& entries,
                                           std::int64_t unixTime);

}  // namespace tervalis::tools
