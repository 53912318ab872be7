#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/result.h"

namespace tervalis {

// A publisher's key as minisign writes it: "Ed", the key's id, the Ed25519 key.
struct PublicKey {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> key{};
};

// Why a key or a signature was refused; the error's text says it in Chinese,
// for the log.
enum class SignatureFault {
    MalformedKey,
    MalformedSignature,
    // The unhashed form, which signs the file's bytes themselves.
    LegacyForm,
    UnknownKey,
    // The file is not the one signed.
    BadSignature,
    // The trusted comment is not the one signed.
    BadTrustedComment,
};

// A key from the text of a minisign public key file, or its last line alone.
Result<PublicKey, SignatureFault> parsePublicKey(std::string_view text);
// The key's id as minisign shows it: 16 hexadecimal digits.
std::string keyIdText(const std::array<std::uint8_t, 8>& id);

struct VerifiedSignature {
    std::array<std::uint8_t, 8> keyId{};
    std::string trustedComment;
};

// What a prehashed signature signs: the BLAKE2b-512 of the data, taken piece
// by piece, so that data of any size is checked in the memory of one piece.
using SignedDigest = std::array<std::uint8_t, 64>;
class SignedDigestHash {
  public:
    SignedDigestHash();
    ~SignedDigestHash();
    SignedDigestHash(const SignedDigestHash&) = delete;
    SignedDigestHash& operator=(const SignedDigestHash&) = delete;

    void update(std::string_view piece);
    // Call once.
    SignedDigest finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest of a file's bytes, read `pieceBytes` at a time; nothing when it
// is no regular file or cannot be read to its end.
inline constexpr std::size_t kDigestPieceBytes = std::size_t{1} << 20;
std::optional<SignedDigest> signedDigestOfFile(const std::string& path,
                                               std::size_t pieceBytes = kDigestPieceBytes);

// Checks a minisign signature file of `data` against the keys: the prehashed
// form only (Ed25519 over the file's BLAKE2b-512), by the key whose id it
// names, and the trusted comment by the global signature. Lines may end in
// CR LF. A text past kMaxSignatureBytes is refused unread.
inline constexpr std::size_t kMaxSignatureBytes = 4096;
Result<VerifiedSignature, SignatureFault> verifySignature(std::string_view data,
                                                          std::string_view signatureText,
                                                          const std::vector<PublicKey>& keys);
// The same, of data known by its digest alone.
Result<VerifiedSignature, SignatureFault> verifySignedDigest(const SignedDigest& digest,
                                                             std::string_view signatureText,
                                                             const std::vector<PublicKey>& keys);

// Why a trusted comment gives no sequence; the error's text says it for the log.
enum class SequenceFault {
    Missing,
    // Two "seq:" fields: which of them counts would be a guess.
    Twice,
    // A "seq:" field whose number is not 1 to 19 decimal digits.
    Malformed,
};
// The release's sequence from a trusted comment: the number of its one
// "seq:N" field (fields apart by blanks or tabs).
Result<std::uint64_t, SequenceFault> sequenceOf(std::string_view trustedComment);

}  // namespace tervalis
