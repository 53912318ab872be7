#pragma once

#include <string>

namespace tervalis::platform {

// Reads the ProductVersion string of a PE file's version resource the way
// VerQueryValue does: the first translation of "\VarFileInfo\Translation"
// picks the string table. "" when the file has no such value.
std::string readPeProductVersion(const std::string& bytes);

}  // namespace tervalis::platform
