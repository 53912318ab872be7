#pragma once

namespace tervalis {

// Why a signed release that came whole was not taken: its signed manifest
// failed its check. Attachments that could not be downloaded are no refusal:
// that release never arrived.
enum class ReleaseRefusal {
    // No signed manifest and signature attached.
    NotSigned,
    // A signature that is malformed, too large, of the legacy unhashed form,
    // or not of these bytes and this trusted comment.
    BadSignature,
    // Signed by a key the build does not carry.
    UnknownKey,
    // The trusted comment names no "seq:N".
    NoSequence,
    // Two "seq:" fields, or one whose number is not 1 to 19 digits.
    MalformedSequence,
    // Installcache\release-sequence.txt is there but cannot be read whole.
    SequenceUnreadable,
    // Installcache\release-sequence.txt reads, but not every line of it is
    // one the program writes (emptied, cut short, overwritten).
    SequenceDamaged,
    // Lower than the highest sequence already taken from a key the build
    // carries.
    OlderSequence,
    // The sequence of a release already taken, with another manifest.
    ReusedSequence,
    // A file without its SHA-256.
    MissingSha256,
    // A file whose SHA-256 is not 64 hexadecimal digits.
    MalformedSha256,
    // The signed manifest cannot be parsed.
    UnreadableManifest,
    // The signed manifest is larger than a release record may be.
    ManifestTooLarge,
};

}  // namespace tervalis
