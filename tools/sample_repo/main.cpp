// tervalis-sample-repo: builds the sample package repository that
// tervalis-package-server serves, from the small text files in the repo.

#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "remote/signed_manifest.h"
#include "sample_repo.h"

namespace {

const char kUsage[] =
    "Usage: tervalis-sample-repo SOURCE OUTPUT [--gate] [--sign SECRET_KEY_FILE [--seq N]]\n"
    "Builds one ZIP package per line of SOURCE/index.txt, and the index the local\n"
    "package server reads, into OUTPUT. --gate dates the packages a week ahead,\n"
    "so that the installer asks to wait for that game update. --sign also writes\n"
    "manifest.json, the manifest of the release body with each file's SHA-256, and\n"
    "manifest.json.minisig, its signature by the key of a minisign secret key file\n"
    "made without a password (minisign -G -W), with the trusted comment seq:N\n"
    "(--seq, 1 unless given): a program that took seq:N refuses any lower one.\n";

// A secret key file is a few hundred bytes.
constexpr std::uint64_t kMaxKeyFileBytes = 4096;

// Returns 2, so that a caller can tell a wrong command line from work that failed, which ends with
// 1.
int usage() {
    std::cerr << kUsage;
    return 2;
}

// Takes plain decimal digits only: the whole text must be consumed, so "12x" gives none, as do "",
// "-1" and a number past 64 bits.
std::optional<std::uint64_t> sequenceArgument(const std::string& text) {
    std::uint64_t sequence = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), sequence);
    if (text.empty() || fault != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return sequence;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return usage();
    }
    tervalis::tools::SampleOptions options{argv[1], argv[2], std::nullopt};
    // Options are looked for only after the two folders, so SOURCE and OUTPUT have to come first.
    const std::vector<std::string> rest(argv + 3, argv + argc);
    bool gate = false;
    std::optional<std::string> keyFile;
    std::optional<std::uint64_t> sequence;
    std::optional<tervalis::tools::Signer> signer;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Whether another argument follows. A closing "--sign" or "--seq" without its value falls
        // through to the usage text, and so does an option given twice.
        const bool valued = i + 1 < rest.size();
        if (rest[i] == "--gate" && !gate) {
            gate = true;
        } else if (rest[i] == "--sign" && valued && !keyFile) {
            // The extra step keeps the value from being read as an option in the next round, so
            // "--sign --gate" takes "--gate" as the file name.
            keyFile = rest[++i];
        } else if (rest[i] == "--seq" && valued && !sequence) {
            sequence = sequenceArgument(rest[++i]);
            if (!sequence) {
                std::cerr << "tervalis-sample-repo: --seq takes a whole number from 0 to "
                          << std::numeric_limits<std::uint64_t>::max() << "\n";
                return usage();
            }
        } else {
            return usage();
        }
    }
    // Checked after the loop because --seq may stand before --sign.
    if (sequence && !keyFile) {
        std::cerr << "tervalis-sample-repo: --seq goes with --sign\n";
        return usage();
    }
    // The key is loaded before the build touches the output folder, so a bad key file leaves an
    // earlier repository as it was.
    if (keyFile) {
        const auto text = tervalis::platform::readWholeFile(*keyFile, kMaxKeyFileBytes);
        // Set beforehand for a file that could not be read, since the key parser, which gets the
        // same string, is not called then.
        std::string error = "cannot be read as a file of at most " +
                            std::to_string(kMaxKeyFileBytes) + " bytes, as a key is";
        if (text) {
            signer = tervalis::tools::Signer::fromSecretKeyFile(*text, error);
        }
        if (!signer) {
            std::cerr << "tervalis-sample-repo: " << *keyFile << ": " << error << "\n";
            return 1;
        }
    }
    if (gate) {
        options.date = tervalis::tools::gateDateAfter(tervalis::platform::today());
        // On 31 December there is no date to give. That is a warning, not a failure: the build
        // goes on and keeps the date line of the source index, if it has one.
        if (!options.date) {
            std::cerr << "tervalis-sample-repo: no later day of this year is left, so no date "
                         "turns the gate on today\n";
        }
    }
    std::string error;
    // The order matters: signing reads back the index and packages that the build has just
    // written, and it is skipped when the build fails.
    if (!tervalis::tools::buildSampleRepository(options, error) ||
        (signer && !tervalis::tools::signSampleRepository(options.output, *signer,
                                                          sequence.value_or(1), error))) {
        std::cerr << "tervalis-sample-repo: " << error << "\n";
        return 1;
    }
    if (options.date) {
        // Months count from 0 in the date, so 11 is printed as 12.
        std::cout << "sample packages wait for the game update of " << options.date->year << "-"
                  << options.date->month + 1 << "-" << options.date->day
                  << ": the date gate is on\n";
    }
    if (signer) {
        std::cout << tervalis::kManifestAssetName << " signed by key " << signer->keyId()
                  << ", trusted comment seq:" << sequence.value_or(1) << "\n";
    }
    return 0;
}
