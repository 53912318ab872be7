#pragma once

#include <string>
#include <vector>

namespace tervalis::test {

// A minimal PE32+ DLL image whose version resource carries the product version
// in the string table of language 0x0409, code page 1200 (as linkers write it).
// An empty version gives a resource without a translation table.
std::string peWithProductVersion(const std::string& productVersion);
// A minimal PE32+ DLL image that exports these names.
std::string peWithExports(const std::vector<std::string>& names);

}  // namespace tervalis::test
