#pragma once

#include <string>

#include "remote/publisher_keys.h"

namespace tervalis {

// Where the package repository lives on the code-hosting service.
struct RemoteSource {
    std::string serviceUrl;
    std::string owner;
    std::string repo;
    std::string accessToken;
    std::string archiveUrl;
    // With a key, only a release whose manifest it signed is taken.
    PublisherKeys publisherKeys;
};

// The build's settings, each overridden by its environment variable when set:
// TERVALIS_SERVICE_URL, TERVALIS_OWNER, TERVALIS_REPO, TERVALIS_ACCESS_TOKEN,
// TERVALIS_ARCHIVE_URL; and the publisher keys (publisherKeysFromSettings).
RemoteSource remoteSourceFromSettings();

// The latest-release resource, without the token: safe to show or open in a browser.
std::string releaseRecordUrl(const RemoteSource& source);
// The same resource as requested, with the access token.
std::string releaseRequestUrl(const RemoteSource& source);

}  // namespace tervalis
