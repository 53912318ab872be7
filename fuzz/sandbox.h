#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the fuzz targets share: a folder of their own, quiet boxes and pauses,
// and a loud end for a broken promise.
namespace tervalis::fuzz {

// A fresh folder for this process, made at the first call, removed at exit.
const std::string& sandbox();
// Message boxes and pauses that neither print nor wait.
void quiet();
// Prints what broke and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fail(const std::string& what);
void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size);

}  // namespace tervalis::fuzz
