#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state/app_state.h"

namespace tervalis {

// What tells one build of the game from the next: Gw2-64.exe's size, last
// write time (Unix seconds) and product version, escaped for display ("" when
// the file has none), so that it is one line however odd the resource.
struct GameFileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::string version;

    bool operator==(const GameFileStamp& other) const {
        return size == other.size && modified == other.modified && version == other.version;
    }
    bool operator!=(const GameFileStamp& other) const { return !(*this == other); }
};

// Gw2-64.exe of the game folder as it is now, its version read without a log
// line; nothing when it cannot be looked at.
std::optional<GameFileStamp> readGameFileStamp(const std::string& gameDir);
// What the last install or switch recorded; nothing before the first, or when
// the record cannot be read whole.
std::optional<GameFileStamp> readGameRecord(const std::string& gameDir);
// Records Gw2-64.exe as it is now, crash-safely: a run that leaves the add-ons
// fitted to this build of the game calls it once it has done so, and the
// game's notice ends. True when the record holds it.
bool recordGameVersion(const AppState& state);

// Gw2-64.exe differs from the record: the game has been updated since the
// add-ons were last installed or switched.
struct GameChange {
    GameFileStamp recorded;
    GameFileStamp now;
};
// Nothing without a record, or when the file is as recorded or cannot be
// looked at.
std::optional<GameChange> gameChangeSinceRecord(const std::string& gameDir);

}  // namespace tervalis
