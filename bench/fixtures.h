#pragma once

#include <cstdint>
#include <string>

namespace tervalis::bench {

inline constexpr std::uint64_t kMiB = 1024 * 1024;

// Bytes like a program's code and data: runs of noise between repeated
// patterns, so that deflate shrinks them about as much as it shrinks a DLL.
std::string binaryBytes(std::size_t size, std::uint64_t seed);
// Lines of words, like the configuration and text files of an add-on.
std::string textBytes(std::size_t size, std::uint64_t seed);

// Fixtures are made once and kept in the work folder; a marker beside each
// names what it holds, so a changed recipe makes it again.
// A file of `size` bytes of noise.
void ensureNoiseFile(const std::string& path, std::uint64_t size);
// A package of `files` files, half text and half binary, `bytes` in all, in a
// tree of folders, with folder entries and the extended time stamps that
// Info-ZIP writes.
void ensurePackage(const std::string& path, int files, std::uint64_t bytes);
// A game folder whose settings tick d912pxy alone, with a cached d912pxy
// package of `entries` empty files in zip64 form, as `zip -fz` writes it;
// none of them is placed.
void ensureDoctorGame(const std::string& folder, std::size_t entries);

}  // namespace tervalis::bench
