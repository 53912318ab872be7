#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tervalis {

struct CatalogueRow {
    std::uint32_t id;
    const char* fileName;
    const char* displayName;
    bool selected;
    const char* helpText;
};

inline constexpr std::size_t kPluginCount = 16;

// Positions the install routines address rows by.
inline constexpr std::size_t kArcdps = 0;
inline constexpr std::size_t kSct = 1;
inline constexpr std::size_t kLastArcdpsExtension = 8;
inline constexpr std::size_t kD912pxy = 9;
inline constexpr std::size_t kReshade = 10;
inline constexpr std::size_t kSweetFx = 11;
// Rows 12 to 15 are the support files: never ticked by the player.
inline constexpr std::size_t kFirstSupportRow = 12;
inline constexpr std::size_t kLauncherD3d9 = 13;
inline constexpr std::size_t kWrapper = 14;
inline constexpr std::uint32_t kLauncherD3d9Id = 97;

extern const std::array<CatalogueRow, kPluginCount> kCatalogue;

}  // namespace tervalis
