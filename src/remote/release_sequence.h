#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "remote/release_refusal.h"
#include "state/app_state.h"
#include "state/release.h"
#include "state/result.h"

namespace tervalis {

// What Installcache\release-sequence.txt keeps of one publisher key: the
// highest sequence taken from it, and the SHA-256 of the manifest taken at
// that sequence (empty where a version that kept none wrote the line).
struct KeptSequence {
    std::uint64_t sequence = 0;
    std::string manifestSha256;
};
using KeptSequences = std::map<std::string, KeptSequence>;

// The file read whole, by key id: empty when there is none. A file that is
// there but cannot be read, or whose lines are not all ones this program
// writes, is refused: it must stop a signed release rather than let an older
// one pass.
Result<KeptSequences, ReleaseRefusal> keptSequences(const AppState& state);
// The kept sequences alone; nothing where keptSequences refuses.
std::optional<std::map<std::string, std::uint64_t>> acceptedSequences(const AppState& state);

// Where a signed release stands in the publisher's sequence.
struct SequenceClaim {
    // The key that signed it (keyIdText), and the keys the build carries.
    std::string keyId;
    std::vector<std::string> carriedKeyIds;
    std::uint64_t sequence = 0;
    std::string manifestSha256;
};
SequenceClaim sequenceClaimOf(const Release& release);

// The sequence a release must meet is the highest kept from any key the build
// carries, so that a rotated key cannot bring back what it signed before; at
// that same number, only the manifest kept with it passes. A key the build no
// longer carries binds nothing, whatever number it signed.
Result<void, ReleaseRefusal> checkSequenceClaim(const AppState& state, const SequenceClaim& claim);

// When an install takes the release, with the game folder's lock held: the
// claim is checked again against the file as it is now (another window or the
// command line may have taken a newer release since this one was fetched),
// then the signing key's kept sequence is raised to it. True when the file
// holds it afterwards, false when it could not be written.
Result<bool, ReleaseRefusal> recordSequence(const AppState& state, const SequenceClaim& claim);

}  // namespace tervalis
