/*
 * Gathers where releases are fetched from, letting environment variables override the built-in
 * values, and composes the request address from the plain resource address plus the escaped token.
 */
#include "remote/remote_source.h"

#include <cstdlib>

#include "state/build_settings.h"

namespace tervalis {

namespace {

std::string setting(const char* variable, const char* built) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty still counts, and replaces the built-in value with an empty
    // string.
    return value != nullptr ? std::string(value) : std::string(built);
}

// The token goes into a query string: keep it to characters that need no escaping.
std::string queryValue(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that a byte of 0x80 or above shifts to an index from 8 to 15 and not a negative
    // one; '+' (0x2B) comes out as %2B.
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0f];
        }
    }
    return out;
}

}  // namespace

RemoteSource remoteSourceFromSettings() {
    // Filled by position, so the order must follow the members of RemoteSource.
    return {setting("TERVALIS_SERVICE_URL", build::kServiceUrl),
            setting("TERVALIS_OWNER", build::kOwner),
            setting("TERVALIS_REPO", build::kRepo),
            setting("TERVALIS_ACCESS_TOKEN", build::kAccessToken),
            setting("TERVALIS_ARCHIVE_URL", build::kArchiveUrl),
            publisherKeysFromSettings()};
}

std::string releaseRecordUrl(const RemoteSource& source) {
    return source.serviceUrl + "/api/v5/repos/" + source.owner + "/" + source.repo +
           "/releases/latest";
}

std::string releaseRequestUrl(const RemoteSource& source) {
    return releaseRecordUrl(source) + "?access_token=" + queryValue(source.accessToken);
}

}  // namespace tervalis
