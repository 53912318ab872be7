#pragma once

#include <cstdint>

namespace tervalis {

// How the last release-record fetch (or read of the saved record) ended. The
// numbers are shown in the log and by `tervalis-cli fetch`.
enum class FetchStatus : std::int32_t {
    Fine = 0,
    // The request could not be prepared or made.
    RequestFailed = 101,
    // The reply's status was not 200 (0: no reply), or its body did not arrive
    // whole; with a publisher key, also for an attachment of the release.
    BadReply = 102,
    // The record (or the saved data.txt) could not be read or parsed.
    BadRecord = 103,
    // The manifest in the record's body could not be parsed.
    BadManifest = 201,
    // A publisher key is set and the release's signed manifest was not
    // attached, or failed its signature, its sequence or its content.
    SignatureRefused = 202,
};

inline std::int32_t statusCode(FetchStatus status) {
    return static_cast<std::int32_t>(status);
}

}  // namespace tervalis
