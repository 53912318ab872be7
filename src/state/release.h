#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/catalogue.h"

namespace tervalis {

// What a release says of one catalogue row, at the row's position.
struct ReleaseRow {
    std::string remoteFileName;
    std::string expectedMd5;
    std::int32_t expectedSize = 0;
    std::string downloadUrl;
    // Lower-case hexadecimal; empty where the manifest gives none.
    std::string expectedSha256;
};

// Everything a release record (fetched, or the saved data.txt) tells the
// runs. Built whole, then published in one step and never changed: a run keeps
// the value it started with, so it never sees half of one release and half of
// another.
struct Release {
    std::array<ReleaseRow, kPluginCount> rows;
    std::string latestFileDate = "未获取到/获取中";
    std::string d912pxyMd5;
    // The id of the publisher key whose signature the manifest carried
    // (keyIdText); empty for a release that was not signature-checked.
    std::string signedBy;
    // The release's sequence from the signed manifest; 0 when not signed.
    std::uint64_t sequence = 0;
    // The SHA-256 of the signed manifest's bytes, and the ids of the keys the
    // build carried when it was checked: an install checks the sequence
    // again against them.
    std::string manifestSha256;
    std::vector<std::string> carriedKeyIds;
};

}  // namespace tervalis
