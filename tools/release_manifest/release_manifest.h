#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "index_file.h"

namespace tervalis::tools {

// The manifest that a release body carries for the index's packages, each
// file's digests and size taken from its bytes in `files` (by name; a package
// missing there is listed as an empty file).
nlohmann::json releaseManifest(const ReleaseIndex& index,
                               const std::map<std::string, std::string>& files);

}  // namespace tervalis::tools
