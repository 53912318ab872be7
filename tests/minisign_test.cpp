/*
 * Checks minisign verification against signatures made on the spot by tools::Signer, so no key or
 * signature is stored here. A signature is checked over data in memory with verifySignature, or
 * over a file by taking signedDigestOfFile first and passing the digest to verifySignedDigest.
 * Both need the list of accepted public keys, which parsePublicKey reads from text. Once a
 * signature holds, its trusted comment can be handed to sequenceOf for the release sequence.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "minisign_signer.h"
#include "remote/minisign.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

namespace tervalis {
namespace {

using test::joined;
using test::lines;

// Every way a signature can fail is refused with what failed; a signature by
// either key the build carries, with LF or CR LF line ends, passes.
TEST(Minisign, SignaturesAreCheckedWholeAgainstTheKeysCarried) {
    // The stranger's key is left out of the accepted list below, so its signature is well formed
    // and yet refused as UnknownKey.
    const tools::Signer first;
    const tools::Signer second;
    const tools::Signer stranger;
    const std::vector<PublicKey> keys = {*parsePublicKey(first.publicKeyText()),
                                         *parsePublicKey(second.publicKeyText())};
    const std::string manifest = R"({"yer":2027,"files":[]})";
    const std::string good = first.sign(manifest, "seq:12 file:manifest.json");
    // Works on a copy of the good signature split into lines: 0 is the untrusted comment, 1 the
    // signature, 2 the trusted comment and 3 the global signature.
    const auto edited = [&](const std::function<void(std::vector<std::string>&)>& change) {
        std::vector<std::string> split = lines(good);
        change(split);
        return joined(split);
    };
    // An empty fault means the signature must pass.
    struct Case {
        std::string name;
        std::string data;
        std::string signature;
        std::optional<SignatureFault> fault;
    };
    std::string changedByte = manifest;
    // Index 3 is the first "e", so the key "yer" becomes "yYr"; the length stays the same and only
    // the content differs.
    changedByte[3] = 'Y';
    std::string crlf = good;
    // After the insert the CR stands at this position and the LF one further on, so the search
    // resumes two further. Resuming at the next character would find the same LF again without
    // end.
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
        crlf.insert(at, "\r");
    }
    // The global signature covers the signature together with the trusted comment, so an edited
    // comment fails as BadTrustedComment even though the file's own signature holds. The shortened
    // global signature has 84 characters and two of padding, 86 in all, which is no multiple of
    // four and so no whole base64. The 1 MiB case begins with a good signature, so what follows
    // the four lines counts too.
    const std::vector<Case> cases = {
        {"by the first key", manifest, good, std::nullopt},
        {"by the second key", manifest, second.sign(manifest, "seq:12"), std::nullopt},
        {"with CR LF line ends", manifest, crlf, std::nullopt},
        {"of another file", manifest, first.sign("{}", "seq:12"), SignatureFault::BadSignature},
        {"one byte of the file changed", changedByte, good, SignatureFault::BadSignature},
        {"trusted comment edited", manifest,
         edited([](auto& split) { split[2] = "trusted comment: seq:13 file:manifest.json"; }),
         SignatureFault::BadTrustedComment},
        {"global signature cut", manifest, edited([](auto& split) { split.pop_back(); }),
         SignatureFault::MalformedSignature},
        {"global signature shortened", manifest,
         edited([](auto& split) { split[3] = split[3].substr(0, 84) + "=="; }),
         SignatureFault::MalformedSignature},
        {"legacy unhashed form", manifest, first.sign(manifest, "seq:12", true),
         SignatureFault::LegacyForm},
        {"unknown key", manifest, stranger.sign(manifest, "seq:12"), SignatureFault::UnknownKey},
        {"padding dropped", manifest,
         edited([](auto& split) { split[1] = split[1].substr(0, split[1].size() - 1); }),
         SignatureFault::MalformedSignature},
        {"a character that is no base64", manifest, edited([](auto& split) { split[1][5] = '*'; }),
         SignatureFault::MalformedSignature},
        {"no comment line", manifest, edited([](auto& split) { split.erase(split.begin()); }),
         SignatureFault::MalformedSignature},
        {"a signature file of 1 MiB", manifest, good + std::string(1 << 20, 'A'),
         SignatureFault::MalformedSignature},
        {"empty", manifest, "", SignatureFault::MalformedSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto verified = verifySignature(c.data, c.signature, keys);
        if (!c.fault) {
            ASSERT_TRUE(verified) << verified.error().text;
            // Each passing case is signed with seq:12, so this also shows that the comment handed
            // back is the signed one.
            EXPECT_EQ(*sequenceOf(verified->trustedComment), 12u);
            continue;
        }
        ASSERT_FALSE(verified);
        // Compared as int so that a mismatch prints plain numbers.
        EXPECT_EQ(static_cast<int>(verified.error().kind), static_cast<int>(*c.fault));
        EXPECT_FALSE(verified.error().text.empty());
    }
}

// Covers the two text readers: parsePublicKey takes the full two-line text or the key line alone,
// and sequenceOf takes one seq field out of a trusted comment.
TEST(Minisign, KeysAndSequencesAreReadStrictly) {
    const tools::Signer signer;
    const std::string text = signer.publicKeyText();
    ASSERT_TRUE(parsePublicKey(text));
    const std::string line = text.substr(text.find('\n') + 1);
    // Drops the final line break, so the key is read without its comment line and without a line
    // end.
    EXPECT_TRUE(parsePublicKey(line.substr(0, line.size() - 1))) << "the key line alone";
    EXPECT_FALSE(parsePublicKey(""));
    EXPECT_FALSE(parsePublicKey(line.substr(0, 20)));
    EXPECT_FALSE(parsePublicKey("untrusted comment: nothing else\n"));
    // The id is stored with its lowest byte first and shown as a number, so the bytes print in
    // reverse: B0, the last, leads and 25, the first, ends the text.
    EXPECT_EQ(keyIdText({0x25, 0xDE, 0xAB, 0xB7, 0x28, 0xDA, 0x28, 0xB0}), "B028DA28B7ABDE25");

    // One seq field of 1 to 19 digits gives the sequence; two, or one that
    // is not a number that fits, is told apart from none at all.
    struct Case {
        std::string comment;
        std::optional<std::uint64_t> sequence;
        // The default serves the rows that expect no sequence and name no fault; rows with a
        // sequence do not use it.
        SequenceFault fault = SequenceFault::Missing;
    };
    using F = SequenceFault;
    // Nineteen digits always fit 64 bits, so the largest accepted value is 9999999999999999999.
    // The twenty-digit 18446744073709551615 would still fit, but is refused by its length. A field
    // starts after a space, a tab or the start of the comment, so "myseq:5" counts as no field at
    // all, and repeating the same number is still Twice.
    const std::vector<Case> cases = {
        {"seq:3", 3},
        {"timestamp:1556193335\tfile:manifest.json\tseq:42", 42},
        {"release v2 seq:7", 7},
        {"seq:9999999999999999999", 9999999999999999999u},
        {"timestamp:1556193335", std::nullopt},
        {"myseq:5", std::nullopt},
        {"", std::nullopt},
        {"seq:9 seq:3", std::nullopt, F::Twice},
        {"seq:9\tfile:m seq:9", std::nullopt, F::Twice},
        {"seq:", std::nullopt, F::Malformed},
        {"seq:-1", std::nullopt, F::Malformed},
        {"seq:12a", std::nullopt, F::Malformed},
        {"seq:18446744073709551615", std::nullopt, F::Malformed},
        {"seq:99999999999999999999", std::nullopt, F::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        const auto sequence = sequenceOf(c.comment);
        if (c.sequence) {
            ASSERT_TRUE(sequence) << sequence.error().text;
            EXPECT_EQ(*sequence, *c.sequence);
            continue;
        }
        ASSERT_FALSE(sequence);
        EXPECT_EQ(sequence.error().kind, c.fault);
    }
}

// A file's digest read piece by piece is the digest of its bytes, whatever
// the piece's size: a file far larger than one piece verifies.
TEST(Minisign, AFileVerifiesReadPieceByPiece) {
    const tools::Signer signer;
    const std::vector<PublicKey> keys = {*parsePublicKey(signer.publicKeyText())};
    test::TempDir dir;
    std::string bytes;
    // The growing numbers keep the content from repeating, so a piece read twice or out of order
    // would change the digest. It takes about 106,000 rounds, and the largest product, near 840
    // million, fits an int of 32 bits.
    for (int i = 0; bytes.size() < (std::size_t{1} << 20) + 3; ++i) {
        bytes += std::to_string(i * 7919) + ' ';
    }
    test::writeFile(dir / "\\big", bytes);
    const std::string signature = signer.sign(bytes, "seq:1");
    // From one byte per read, over many reads of 4096, to a piece of 16 MiB that is larger than
    // the whole file.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}, std::size_t{1} << 24}) {
        SCOPED_TRACE(piece);
        const auto digest = signedDigestOfFile(dir / "\\big", piece);
        ASSERT_TRUE(digest);
        EXPECT_TRUE(verifySignedDigest(*digest, signature, keys));
    }
    const auto changed = signedDigestOfFile(dir / "\\big", 4096);
    // The key is accepted and the signature well formed, but it was made over one byte more than
    // the file holds.
    EXPECT_FALSE(verifySignedDigest(*changed, signer.sign(bytes + "x", "seq:1"), keys));
    EXPECT_FALSE(signedDigestOfFile(dir.path(), 4096)) << "a folder";
    EXPECT_FALSE(signedDigestOfFile(dir / "\\missing", 4096));
}

}  // namespace
}  // namespace tervalis
