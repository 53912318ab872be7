#pragma once

#include <string_view>
#include <vector>

#include "remote/minisign.h"

namespace tervalis {

// The keys a release must be signed by. Once any key text is set the release
// must pass, even when none of the texts reads as a key: a build whose key is
// garbled installs nothing rather than everything.
struct PublisherKeys {
    bool required = false;
    std::vector<PublicKey> keys;
};

// Keys from a setting's text: minisign public key lines, ';' between them.
void addPublisherKeys(PublisherKeys& keys, std::string_view text);

// The build's keys; a build that carries the tests also takes those of the
// TERVALIS_PUBLISHER_KEY environment variable, which add to the built-in ones
// and never take one away.
PublisherKeys publisherKeysFromSettings();

}  // namespace tervalis
