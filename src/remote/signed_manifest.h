#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "remote/publisher_keys.h"
#include "remote/release_refusal.h"
#include "state/app_state.h"
#include "state/result.h"

namespace tervalis {

// The two files a signed release attaches, as they came.
inline constexpr char kManifestAssetName[] = "manifest.json";
inline constexpr char kSignatureAssetName[] = "manifest.json.minisig";
struct Attachments {
    std::string manifest;
    std::string signature;
};

// A manifest whose signature passed: its exact bytes and their SHA-256, the
// signing key's id (keyIdText), the release's sequence, and the ids of the
// keys it was checked against.
struct SignedManifest {
    std::string text;
    std::string keyId;
    std::uint64_t sequence = 0;
    std::string manifestSha256;
    std::vector<std::string> carriedKeyIds;
};

// Every log line of a signed release not taken starts so.
inline constexpr char kRefusalPrefix[] = "签名清单校验失败:";
// A refusal whose text is the log line that names what failed.
Error<ReleaseRefusal> manifestRefusal(ReleaseRefusal kind, const std::string& what);

// Checks the attachments against the keys: the signature over the manifest's
// bytes, one "seq:N" in its trusted comment that meets the sequences kept
// (checkSequenceClaim), and a sha256 beside every file the manifest names.
Result<SignedManifest, ReleaseRefusal> checkSignedManifest(const AppState& state,
                                                           const PublisherKeys& keys,
                                                           const Attachments& attachments);

}  // namespace tervalis
