#pragma once

#include <optional>
#include <string>

namespace tervalis {

// Drops drive prefixes, leading slashes and parent-folder steps until nothing
// changes, so an archive cannot name a place outside the extraction root.
std::string sanitizeEntryName(std::string name);

// The sanitised name as a path relative to the root, with native separators;
// nothing when it could still leave the root or name something other than a
// plain file (a ".." component, a drive or stream colon, a device prefix, a
// Windows device name, a name ending in a dot or a blank), on every system.
std::optional<std::string> relativeOutputPath(const std::string& sanitized);

}  // namespace tervalis
