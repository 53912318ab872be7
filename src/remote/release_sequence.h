#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "state/app_state.h"

namespace tervalis {

// The highest release sequence accepted so far from each publisher key, by the
// key's id, as the cache folder keeps them; empty when none was.
std::map<std::string, std::uint64_t> acceptedSequences(const AppState& state);

// Raises the key's kept sequence to `sequence` (never lowers it). True when
// the file holds it afterwards, or when the game folder has no cache folder to
// keep it in yet.
bool recordSequence(const AppState& state, const std::string& keyId, std::uint64_t sequence);

}  // namespace tervalis
