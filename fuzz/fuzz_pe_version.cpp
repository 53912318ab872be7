// The Linux PE version-resource reader on arbitrary file bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tervalis::platform::readPeProductVersion(
        std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
