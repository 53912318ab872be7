#pragma once

#include <string>
#include <vector>

namespace tervalis::platform {

// Reads the ProductVersion string of a PE file's version resource the way
// VerQueryValue does: the first translation of "\VarFileInfo\Translation"
// picks the string table. "" when the file has no such value.
std::string readPeProductVersion(const std::string& bytes);
// The names a PE file exports, in its export table's order; none when it is
// no PE file or exports nothing by name.
std::vector<std::string> readPeExportNames(const std::string& bytes);

}  // namespace tervalis::platform
