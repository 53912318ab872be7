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
    // Installcache\release-sequence.txt is there but cannot be read whole.
    SequenceUnreadable,
    // Lower than the sequence already taken from the same key.
    OlderSequence,
    // A file without its SHA-256, or with one that is not 64 hexadecimal digits.
    MissingSha256,
    // The signed manifest cannot be parsed.
    UnreadableManifest,
};

}  // namespace tervalis
