/*
 * Checks a file against a separate minisign signature and a public key given on the command line.
 * Arguments, key, signature and file are taken in that order, and the first that fails ends the
 * run with its own message. The file, which may be large, is therefore read only once the key has
 * parsed and the signature file has been read. Standard output gets text only when the check
 * succeeds.
 */
#include <iostream>

#include "cli/arguments.h"
#include "cli/cli_output.h"
#include "cli/commands.h"
#include "platform/platform.h"
#include "remote/minisign.h"

namespace tervalis::cli {

namespace {

// The fallback after the switch covers a value outside the listed kinds, so the caller still gets
// a valid string to join.
const char* faultText(SignatureFault fault) {
    switch (fault) {
        case SignatureFault::MalformedKey:
            return "the key is not a minisign public key";
        case SignatureFault::MalformedSignature:
            return "the signature file is not a minisign signature";
        case SignatureFault::LegacyForm:
            return "the signature is of the legacy unhashed form, which is refused";
        case SignatureFault::UnknownKey:
            return "the signature was not made with this key";
        case SignatureFault::BadSignature:
            return "the file is not the one that was signed";
        case SignatureFault::BadTrustedComment:
            return "the trusted comment is not the one that was signed";
    }
    return "";
}

}  // namespace

int runVerify(const std::vector<std::string>& args) {
    // The file is taken by position and the rest goes to the option parser, so an option in first
    // place is refused. A file whose name begins with "--" can be given as "./--name".
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        return usageError("verify takes a FILE first");
    }
    std::string error;
    const auto arguments =
        parseArguments({args.begin() + 1, args.end()}, {"--sig", "--key"}, {}, error);
    if (!arguments) {
        return usageError("verify: " + error);
    }
    const auto signaturePath = arguments->value("--sig");
    const auto keyArgument = arguments->value("--key");
    if (!signaturePath || !keyArgument) {
        return usageError("verify needs --sig FILE.minisig and --key KEY");
    }
    // The key's text itself, or the file minisign wrote it to.
    const auto keyFile = platform::isDirectory(*keyArgument)
                             ? std::nullopt
                             : platform::readWholeFile(*keyArgument, kMaxSignatureBytes);
    // A readable file wins over the argument's own text. When nothing can be read there, the
    // argument itself is parsed, so a mistyped path is reported as a malformed key, not as a
    // missing file.
    const auto key = parsePublicKey(keyFile ? *keyFile : *keyArgument);
    if (!key) {
        return failure("verify: " + std::string(faultText(key.error().kind)));
    }
    const auto signature = platform::readWholeFile(*signaturePath, kMaxSignatureBytes);
    if (!signature) {
        return failure("verify: " + forTerminal(*signaturePath) +
                       " cannot be read as a file of at most " +
                       std::to_string(kMaxSignatureBytes) + " bytes, as a signature is");
    }
    // Read piece by piece: a file of any size verifies in the memory of one.
    const auto digest = signedDigestOfFile(args[0]);
    if (!digest) {
        return failure("verify: " + forTerminal(args[0]) + " cannot be read as a file");
    }
    // One key is offered, so a signature made with another ends as UnknownKey.
    const auto verified = verifySignedDigest(*digest, *signature, {*key});
    if (!verified) {
        return failure("verify: " + forTerminal(args[0]) + ": " + faultText(verified.error().kind));
    }
    // The trusted comment is shown only here, after it has been verified along with the file.
    std::cout << "verified: " << forTerminal(args[0]) << " (key " << keyIdText(verified->keyId)
              << ")\ntrusted comment: " << forTerminal(verified->trustedComment) << '\n';
    return 0;
}

}  // namespace tervalis::cli
