#pragma once

#include <string>

namespace tervalis::test {

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);

}  // namespace tervalis::test
