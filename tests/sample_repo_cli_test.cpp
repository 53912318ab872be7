/*
 * Runs the sample repository tool as a separate program and checks its output with tools that
 * share no code with it: minisign for the signature and sha256sum for the digests. Each test makes
 * a key pair in a temporary folder and runs the tool there, with out as the folder it writes to.
 * The first test covers signed builds followed by an unsigned one, the second the calls that must
 * end with an error and write nothing.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/files.h"
#include "support/posix/child_run.h"
#include "support/posix/cli_run.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

// The macro is a string literal joined to its neighbours when compiled. The arguments go in
// unquoted, so one string can hold several options, and key names in them are relative to the
// folder.
test::CliRun runSampleRepo(const std::string& arguments, const std::string& folder) {
    return test::runCli("'" TERVALIS_SAMPLE_SOURCE "' out " + arguments, folder, "", "",
                        TERVALIS_SAMPLE_REPO_PATH);
}

// A key pair made by minisign itself, as scripts/run makes one, in `folder`.
void makeKeyPair(const std::string& folder) {
    // With -W the secret key gets no password; without it minisign would stop to ask for one.
    ASSERT_EQ(test::runShell("cd '" + folder + "' && minisign -G -W -p k.pub -s k.key >/dev/null")
                  .exitCode,
              0)
        << "minisign is one of the packages scripts/setup installs";
}

// What sha256sum, which shares no code with the tool, says of each package.
std::map<std::string, std::string> sha256sums(const std::string& folder) {
    // Run inside the folder so that sha256sum prints bare file names, the form the manifest uses.
    const test::ChildOutput run = test::runShell("cd '" + folder + "' && sha256sum *.zip");
    EXPECT_EQ(run.exitCode, 0);
    std::map<std::string, std::string> digests;
    std::istringstream lines(run.out);
    std::string digest;
    std::string name;
    // Each line is a digest, blanks and a name, which two reads split; this relies on package
    // names without spaces.
    while (lines >> digest >> name) {
        digests[name] = digest;
    }
    return digests;
}

// minisign takes the signature and shows the sequence as the trusted comment,
// and every file's SHA-256 is that of the package beside it.
TEST(SampleRepoCli, MinisignVerifiesTheManifestAndItsDigestsAreThePackages) {
    test::TempDir dir;
    makeKeyPair(dir.path());
    struct Case {
        std::string arguments;
        std::string comment;
    };
    // Without --seq the sequence is 1. The other value is 2^64 - 1, the largest an unsigned 64-bit
    // number holds.
    const std::vector<Case> cases = {
        {"--sign k.key", "seq:1"},
        {"--gate --sign k.key --seq 18446744073709551615", "seq:18446744073709551615"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const test::CliRun built = runSampleRepo(c.arguments, dir.path());
        ASSERT_EQ(built.exitCode, 0) << built.err;
        // The line end belongs to the search: without it "seq:1" would also be found in
        // "seq:18446744073709551615".
        EXPECT_NE(built.out.find(", trusted comment " + c.comment + "\n"), std::string::npos)
            << built.out;
        const test::ChildOutput verified =
            test::runShell("cd '" + dir.path() + "' && minisign -Vm out/manifest.json -p k.pub");
        EXPECT_EQ(verified.exitCode, 0) << verified.out;
        EXPECT_NE(verified.out.find("\nTrusted comment: " + c.comment + "\n"), std::string::npos)
            << verified.out;

        const auto manifest = nlohmann::json::parse(test::readFile(dir / "\\out\\manifest.json"));
        const auto digests = sha256sums(dir / "\\out");
        // The loop below goes through the manifest only, so both counts are needed to show that no
        // package lacks an entry.
        ASSERT_EQ(manifest["files"].size(), 16u);
        ASSERT_EQ(digests.size(), 16u);
        for (const auto& file : manifest["files"]) {
            const std::string name = file["name"];
            EXPECT_EQ(file["sha256"], digests.at(name)) << name;
        }
    }

    // Built into the same folder, where the last signed build has left its manifest and signature.
    const test::CliRun unsigned_ = runSampleRepo("", dir.path());
    ASSERT_EQ(unsigned_.exitCode, 0) << unsigned_.err;
    EXPECT_FALSE(platform::pathExists(dir / "\\out\\manifest.json"))
        << "a manifest of the earlier build would not describe this one";
    EXPECT_FALSE(platform::pathExists(dir / "\\out\\manifest.json.minisig"));
}

// A key the tool cannot sign with, or a wrong call, stops it before it writes.
TEST(SampleRepoCli, RefusesKeysItCannotSignWith) {
    test::TempDir dir;
    makeKeyPair(dir.path());
    // The key's line with two bytes changed at an offset: the key derivation
    // of a password-protected key, or part of the secret key.
    const auto changed = [&](const std::string& name, int offset, const std::string& bytes) {
        // Decodes the key's second line, keeps the first `offset` bytes, puts in the two new ones
        // and adds the rest. tail counts from 1, hence the + 3: with offset 2, bytes 0 and 1 stay,
        // 2 and 3 are replaced, and tail starts at the fifth byte.
        const std::string command = "cd '" + dir.path() +
                                    "' && sed -n 2p k.key | base64 -d >key.bin && { head -n 1 "
                                    "k.key; { head -c " +
                                    std::to_string(offset) + " key.bin; printf '" + bytes +
                                    "'; tail -c +" + std::to_string(offset + 3) +
                                    " key.bin; } | base64 -w 0; echo; } >" + name;
        ASSERT_EQ(test::runShell(command).exitCode, 0);
    };
    changed("password.key", 2, "Sc");
    // The shell's printf turns the two octal escapes into single bytes, so the key keeps its
    // length.
    changed("damaged.key", 100, "\\001\\002");
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    // Exit code 1 is for a key file that will not do, 2 for a wrong call. 18446744073709551616 is
    // one more than the largest sequence taken in the test above.
    const std::vector<Case> cases = {
        {"--sign password.key", 1,
         "password.key: is protected by a password, which this tool does not ask for"},
        {"--sign damaged.key", 1,
         "damaged.key: is damaged: its secret key does not give its public key"},
        {"--sign k.pub", 1, "k.pub: is not a minisign secret key file"},
        {"--sign missing.key", 1, "missing.key: cannot be read as a file"},
        {"--seq 3", 2, "--seq goes with --sign"},
        {"--sign k.key --seq -1", 2, "--seq takes a whole number"},
        {"--sign k.key --seq 18446744073709551616", 2, "--seq takes a whole number"},
        {"--sign", 2, "Usage: tervalis-sample-repo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const test::CliRun run = runSampleRepo(c.arguments, dir.path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The folder is shared by all the cases, so this holds only if none of the earlier ones
        // wrote either.
        EXPECT_FALSE(platform::pathExists(dir / "\\out"));
    }
}

}  // namespace
}  // namespace tervalis
