#pragma once

#include <string>
#include <utility>

namespace tervalis::test {

// Two 128-byte blocks that differ yet share one MD5 (Wang and Yu's collision of
// 2004): files that begin with them and go on alike keep one MD5 between them,
// and their SHA-256s apart.
std::pair<std::string, std::string> md5Twins();

}  // namespace tervalis::test
