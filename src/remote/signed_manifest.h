#pragma once

#include <cstdint>
#include <string>

#include "remote/publisher_keys.h"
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

// A manifest whose signature passed: its exact bytes, the signing key's id
// (keyIdText) and the release's sequence.
struct SignedManifest {
    std::string text;
    std::string keyId;
    std::uint64_t sequence = 0;
};

// Why a signed release was refused; the error's text is the log line that
// names what failed.
enum class ManifestRefusal { NotAttached, NotFetched, Signature, Sequence, Content };

// Every line of a refusal starts so.
inline constexpr char kRefusalPrefix[] = "签名清单校验失败:";
Error<ManifestRefusal> manifestRefusal(ManifestRefusal kind, const std::string& what);

// Checks the attachments against the keys: the signature over the manifest's
// bytes, a "seq:N" in its trusted comment no lower than the one accepted
// before from the same key, and a sha256 beside every file the manifest names.
Result<SignedManifest, ManifestRefusal> checkSignedManifest(const AppState& state,
                                                            const PublisherKeys& keys,
                                                            const Attachments& attachments);

}  // namespace tervalis
