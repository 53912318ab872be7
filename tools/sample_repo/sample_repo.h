#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "minisign_signer.h"
#include "platform/platform.h"

namespace tervalis::tools {

// Every file of the sample repository begins with this line prefix, so that no
// real add-on can slip into it and every placed file says what it stands for.
inline constexpr const char* kSampleMarker = "Tervalis sample file: ";

struct SampleOptions {
    // The sample folder: index.txt and one folder per package.
    std::string source;
    // Where the ZIP packages and the server's index.txt are written.
    std::string output;
    // The manifest's install date; none keeps the one in the source's index.
    std::optional<platform::LocalDate> date;
};

// Builds one ZIP per "<id> <name>.zip" line of the source's index.txt from the
// folder <name>, and the index the local package server reads, with the digest
// of the d912pxy DLL that the d912pxy package installs. A signed manifest and
// its signature in the output, which would describe other packages, are
// removed. On failure `error` says why.
bool buildSampleRepository(const SampleOptions& options, std::string& error);

// Writes into a built sample repository the manifest that the package server
// puts into the release body, with each file's SHA-256, and its signature by
// `signer` with the trusted comment "seq:<sequence>".
bool signSampleRepository(const std::string& output, const Signer& signer, std::uint64_t sequence,
                          std::string& error);

// A date that turns the install-date gate on today: a week ahead, kept within
// this year, since the gate compares month and day as if in this year. None on
// the year's last day.
std::optional<platform::LocalDate> gateDateAfter(const platform::LocalDate& today);

}  // namespace tervalis::tools
