#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace tervalis::test {

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
// Everything beneath a folder, by path relative to it: a file's bytes, "<folder>"
// or "<link>" followed by where the link leads. Links are not followed.
std::map<std::string, std::string> folderContents(const std::string& folder);
// Bytes that differ from block to block and do not compress: a piece hashed
// twice, skipped or taken out of order changes a digest.
std::string noiseBytes(std::size_t size);

}  // namespace tervalis::test
