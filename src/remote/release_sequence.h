#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "state/app_state.h"

namespace tervalis {

// The highest release sequence accepted so far from each publisher key, by the
// key's id, as the cache folder keeps them: empty when none was; nothing when
// the file is there but cannot be read whole, which must stop a signed
// release rather than let an older one pass.
std::optional<std::map<std::string, std::uint64_t>> acceptedSequences(const AppState& state);

// Raises the key's kept sequence to `sequence` (never lowers it), with the
// game folder's lock held. True when the file holds it afterwards.
bool recordSequence(const AppState& state, const std::string& keyId, std::uint64_t sequence);

}  // namespace tervalis
