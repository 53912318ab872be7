/*
 * Tests the zip writer for releases, the check that judges a finished archive, and the
 * command-line program that does both. The writer's output is saved to a temporary directory and
 * read back with minizip, a reader independent of the check. For the check, one small release is
 * packed in memory and then broken in one way per case, either by editing bytes at the zip
 * format's fixed offsets or by repacking changed entries. The byte helpers rely on the layout the
 * writer gives: no archive comment, and no extra fields until a case adds one.
 */
#include <gtest/gtest.h>

#include <minizip/unzip.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "release_zip.h"
#include "release_zip_check.h"
#include "support/files.h"
#include "support/posix/child_run.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

// One entry as minizip sees it: `data` is the content after decompression, `info` the fields from
// the central directory.
struct ReadEntry {
    std::string name;
    std::string data;
    unz_file_info64 info{};
};

// Reads the archive back with minizip, the reader the installer itself uses.
std::vector<ReadEntry> readBack(const std::string& path) {
    std::vector<ReadEntry> entries;
    unzFile zip = unzOpen64(path.c_str());
    EXPECT_NE(zip, nullptr);
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value.
    // The empty result makes the caller's ASSERT on the entry count stop the test.
    if (zip == nullptr) {
        return entries;
    }
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        ReadEntry entry;
        // minizip adds the closing zero only when the name is shorter than the buffer; the names
        // used here are far below 256 bytes.
        char name[256] = {};
        EXPECT_EQ(
            unzGetCurrentFileInfo64(zip, &entry.info, name, sizeof(name), nullptr, 0, nullptr, 0),
            UNZ_OK);
        entry.name = name;
        EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        // Sized from the recorded length so that a single read takes the whole entry. An empty
        // entry reads 0 bytes, which equals its size.
        entry.data.resize(entry.info.uncompressed_size);
        EXPECT_EQ(
            unzReadCurrentFile(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())),
            static_cast<int>(entry.data.size()));
        // Closing checks the CRC-32 of what was read.
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << entry.name;
        entries.push_back(entry);
    }
    unzClose(zip);
    return entries;
}

// Bytes that deflate cannot shrink. The fixed seed makes every call give the same bytes for a
// size, which the tests need when they compare archives built by separate calls.
std::string noise(std::size_t size) {
    std::mt19937 random(7);
    std::string data(size, '\0');
    for (char& byte : data) {
        byte = static_cast<char>(random());
    }
    return data;
}

// 2026-12-14 18:43:55 UTC.
constexpr std::int64_t kCommitTime = 1797273835;

TEST(ReleaseZip, EntriesComeBackInOrderWithUtf8NamesOneDateAndPlainPermissions) {
    const std::string guide = "\xEF\xBB\xBF使用说明\r\n" + std::string(2000, 'x');
    const std::vector<tools::ReleaseEntry> entries = {
        {"Tervalis.exe", noise(4096)}, {"使用说明.txt", guide}, {"empty.txt", ""}};
    const auto archive = tools::buildReleaseZip(entries, kCommitTime);
    ASSERT_TRUE(archive);
    test::TempDir dir;
    const std::string path = dir / "\\release.zip";
    test::writeFile(path, *archive);

    const std::vector<ReadEntry> read = readBack(path);
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(read[i].name, entries[i].name);
        EXPECT_EQ(read[i].data, entries[i].data);
        // Bit 11 says that the name is UTF-8. Without it a reader may take the Chinese name to be
        // in an older code page.
        EXPECT_EQ(read[i].info.flag & 0x0800u, 0x0800u) << "the name is not flagged UTF-8";
        // DOS time packs the year since 1980, month and day in the high half, and hour, minute and
        // half the seconds in the low half. It counts in steps of two seconds, so 18:43:55 is
        // stored as 27 and reads back as 18:43:54.
        EXPECT_EQ(read[i].info.dosDate, ((2026u - 1980) << 25 | 12u << 21 | 14u << 16) |
                                            (18u << 11 | 43u << 5 | 54u / 2));
        // The high byte 3 names Unix as the system that made the entry, which is what gives the
        // mode below its meaning; 30 stands for version 3.0 of the format.
        EXPECT_EQ(read[i].info.version, (3u << 8) | 30);
        // A regular file, writable by its owner and readable by all. Unix modes sit in the upper
        // 16 bits of the attributes.
        EXPECT_EQ(read[i].info.external_fa, 0100644u << 16);
        EXPECT_EQ(read[i].info.size_file_extra, 0u);
    }
    // Noise does not shrink: stored as it is. Text is deflated.
    EXPECT_EQ(read[0].info.compression_method, 0u);
    EXPECT_EQ(read[1].info.compression_method, static_cast<uLong>(Z_DEFLATED));
    // The guide is 2017 bytes, nearly all the same letter, so it must pack into fewer than 201.
    EXPECT_LT(read[1].info.compressed_size, guide.size() / 10);
}

TEST(ReleaseZip, TheSameFilesAndTimeGiveTheSameBytesAndTimesBefore1980TakeItsFirstDay) {
    const std::vector<tools::ReleaseEntry> entries = {{"LICENSE", "MIT\n"}, {"a.txt", "a"}};
    EXPECT_EQ(tools::buildReleaseZip(entries, kCommitTime),
              tools::buildReleaseZip(entries, kCommitTime));
    // Two seconds is one DOS step, the smallest change sure to alter the stored time.
    EXPECT_NE(tools::buildReleaseZip(entries, kCommitTime),
              tools::buildReleaseZip(entries, kCommitTime + 2));

    const auto early = tools::buildReleaseZip(entries, 0);
    ASSERT_TRUE(early);
    test::TempDir dir;
    test::writeFile(dir / "\\early.zip", *early);
    const std::vector<ReadEntry> read = readBack(dir / "\\early.zip");
    ASSERT_EQ(read.size(), 2u);
    // Time 0 falls in 1970, which DOS dates cannot hold. It must become year 0, month 1, day 1 at
    // midnight, that is 1980-01-01.
    EXPECT_EQ(read[0].info.dosDate, (1u << 21 | 1u << 16));
}

// A release in small, as scripts/package packs it, and what its check expects.
std::vector<tools::ReleaseEntry> smallRelease() {
    // The same 64 characters serve for every file. They have the form of a SHA-256 digest, so the
    // cases below turn on the form of the lines and the names in them.
    const std::string digest(64, 'a');
    return {{"Tervalis.exe", noise(4096)},
            {"使用说明.txt", "\xEF\xBB\xBF使用说明\r\n" + std::string(2000, 'x') + "\r\n"},
            {"LICENSE", "MIT\n"},
            {"SHA256SUMS",
             digest + "  Tervalis.exe\n" + digest + "  使用说明.txt\n" + digest + "  LICENSE\n"}};
}

// In order: the entry names in the order they must have, the time they must carry, the entries
// held to the text rules, and the entry that lists the digests.
tools::ReleaseZipRules smallReleaseRules() {
    return {{"Tervalis.exe", "使用说明.txt", "LICENSE", "SHA256SUMS"},
            kCommitTime,
            {"使用说明.txt"},
            "SHA256SUMS"};
}

// A build that fails becomes an empty string, which the damage test rules out before it runs the
// check.
std::string packed(const std::vector<tools::ReleaseEntry>& entries,
                   std::int64_t unixTime = kCommitTime) {
    return tools::buildReleaseZip(entries, unixTime).value_or("");
}

// Zip numbers are little-endian, so this reads from the last byte back to the first: bytes 0x0a
// 0x02 give 0x020a. `size` is at most 4, and the field must lie inside the archive.
std::uint32_t field(const std::string& zip, std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(zip[offset + i]);
    }
    return value;
}

// The reverse of field(): low byte first, so 4000 in four bytes becomes a0 0f 00 00. It overwrites
// in place, so offsets elsewhere stay valid.
void setField(std::string& zip, std::size_t offset, std::size_t size, std::uint32_t value) {
    for (std::size_t i = 0; i < size; ++i) {
        zip[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

// The end record is 22 bytes when it has no comment. This holds for archives as packed, not for
// ones cut short or with bytes added.
std::size_t endRecord(const std::string& zip) {
    return zip.size() - 22;
}

// Where the central directory's entry `index` begins.
std::size_t centralEntry(const std::string& zip, int index) {
    std::size_t offset = field(zip, endRecord(zip) + 16, 4);
    for (int i = 0; i < index; ++i) {
        // An entry is 46 fixed bytes plus its name, whose length is at offset 28. "Tervalis.exe"
        // is 12 bytes, so entry 1 begins 58 bytes after entry 0. Extra fields and comments are not
        // counted, so the entries passed over must have none.
        offset += 46 + field(zip, offset + 28, 2);
    }
    return offset;
}

// The central entry keeps the offset of its local header at byte 42.
std::size_t localEntry(const std::string& zip, int index) {
    return field(zip, centralEntry(zip, index) + 42, 4);
}

// The small release packed, then changed by `damage`.
std::string damaged(const std::function<void(std::string&)>& damage) {
    std::string zip = packed(smallRelease());
    damage(zip);
    return zip;
}

// Repacks after the change, so sizes and CRC fit the new data and the content rule is all that is
// broken.
std::string withEntry(std::size_t index, const std::string& data) {
    auto entries = smallRelease();
    entries[index].data = data;
    return packed(entries);
}

// The baseline for the damage cases: if the untouched release were refused, a refusal there would
// prove little.
TEST(ReleaseZipCheck, TheReleaseAsPackedPasses) {
    EXPECT_EQ(tools::checkReleaseZip(packed(smallRelease()), smallReleaseRules()), std::nullopt);
}

TEST(ReleaseZipCheck, EachDamageIsRefusedWithWhatIsWrong) {
    const std::string digest(64, 'a');
    struct Case {
        std::string name;
        std::string archive;
        std::string said;
    };
    const std::string noEnd =
        "the archive does not end with its end record (it is cut short, or bytes or a comment "
        "follow it)";
    const std::vector<Case> cases = {
        {"not a zip", "MZ", noEnd},
        {"cut short", damaged([](std::string& zip) { zip.resize(zip.size() / 2); }), noEnd},
        {"bytes after the end record", damaged([](std::string& zip) { zip += "junk"; }), noEnd},
        {"the end record counts an entry fewer", damaged([](std::string& zip) {
             // The end record holds the entry count twice, at 8 and 10. Both go from 4 to 3, so
             // that they agree with each other and differ only from the directory.
             setField(zip, endRecord(zip) + 8, 2, 3);
             setField(zip, endRecord(zip) + 10, 2, 3);
         }),
         "the central directory holds more than the end record's 3 entries"},
        {"an entry missing",
         [] {
             auto entries = smallRelease();
             // Removes LICENSE but leaves its line in SHA256SUMS. The expected message shows that
             // the entry names are judged before the digest list.
             entries.erase(entries.begin() + 2);
             return packed(entries);
         }(),
         "the entries are Tervalis.exe, 使用说明.txt, SHA256SUMS; expected Tervalis.exe, "
         "使用说明.txt, LICENSE, SHA256SUMS"},
        {"two entries swapped",
         [] {
             auto entries = smallRelease();
             std::swap(entries[0], entries[2]);
             return packed(entries);
         }(),
         "the entries are LICENSE, 使用说明.txt, Tervalis.exe, SHA256SUMS; expected "
         "Tervalis.exe, 使用说明.txt, LICENSE, SHA256SUMS"},
        {"another date", packed(smallRelease(), kCommitTime + 3600),
         "entry Tervalis.exe: dated 2026-12-14 19:43:54, not 2026-12-14 18:43:54 (UTC)"},
        {"a name not flagged UTF-8",
         damaged([](std::string& zip) { setField(zip, centralEntry(zip, 1) + 8, 2, 0); }),
         "entry 使用说明.txt: its name is not flagged UTF-8"},
        {"a data descriptor flag",
         damaged([](std::string& zip) { setField(zip, centralEntry(zip, 0) + 8, 2, 0x0808); }),
         "entry Tervalis.exe: flags 0x0808: none but the UTF-8 name flag may be set"},
        {"a name that is not UTF-8",
         [] {
             auto entries = smallRelease();
             // C0 AF is an overlong form that UTF-8 forbids, so the bytes are not valid in any
             // name.
             entries[2].name = "LICENSE\xC0\xAF";
             return packed(entries);
         }(),
         "entry LICENSE\xC0\xAF: its name is not UTF-8"},
        {"an extra field", damaged([](std::string& zip) {
             const std::size_t entry = centralEntry(zip, 0);
             // The extra field goes right after the name. Its length is passed as 4 because the
             // bytes contain zeros, which would otherwise end the string early.
             zip.insert(entry + 46 + field(zip, entry + 28, 2), "\x01\x00\x00\x00", 4);
             setField(zip, entry + 30, 2, 4);
             // The directory has grown by 4 bytes, so its recorded size must follow. Its start
             // stays put, since the insertion comes after it. With both lengths right, the extra
             // field is the only thing left to refuse.
             setField(zip, endRecord(zip) + 12, 4, field(zip, endRecord(zip) + 12, 4) + 4);
         }),
         "entry Tervalis.exe: it carries an extra field"},
        {"executable", damaged([](std::string& zip) {
             setField(zip, centralEntry(zip, 2) + 38, 4, 0100755u << 16);
         }),
         "entry LICENSE: it is not a plain file readable by all (made by 0x031e, attributes "
         "0100755)"},
        {"a local header that disagrees",
         damaged([](std::string& zip) { zip[localEntry(zip, 1) + 10] ^= 2; }),
         "entry 使用说明.txt: its local header differs from the central directory"},
        {"a damaged byte of data",
         damaged([](std::string& zip) { zip[localEntry(zip, 0) + 30 + 12 + 100] ^= 0x40; }),
         "entry Tervalis.exe: its data does not match its CRC-32"},
        {"deflated data cut short", damaged([](std::string& zip) {
             // Claims 4000 bytes for a text that is 2019. The central and local sizes are changed
             // alike, since a difference between them would be refused first, as in the local
             // header case.
             setField(zip, centralEntry(zip, 1) + 24, 4, 4000);
             setField(zip, localEntry(zip, 1) + 22, 4, 4000);
         }),
         "entry 使用说明.txt: its data does not read back to its recorded size"},
        {"a guide without a byte-order mark", withEntry(1, "使用说明\r\n"),
         "entry 使用说明.txt: it does not begin with a UTF-8 byte-order mark"},
        {"a guide with a line that ends in LF", withEntry(1, "\xEF\xBB\xBF一\r\n二\n三\r\n"),
         "entry 使用说明.txt: line 2 does not end with CRLF"},
        {"a guide whose last line has no end", withEntry(1, "\xEF\xBB\xBF一\r\n二"),
         "entry 使用说明.txt: its last line does not end with CRLF"},
        {"a guide that is not UTF-8", withEntry(1, "\xEF\xBB\xBF\xB9\xA4\xBE\xDF\r\n"),
         "entry 使用说明.txt: it is not UTF-8"},
        {"digests that leave an entry out",
         withEntry(3, digest + "  Tervalis.exe\n" + digest + "  LICENSE\n"),
         "entry SHA256SUMS: it lists Tervalis.exe, LICENSE; every other entry expected: "
         "Tervalis.exe, 使用说明.txt, LICENSE"},
        {"digests with a line that is no digest",
         withEntry(3, digest + "  Tervalis.exe\nTervalis.exe\n"),
         "entry SHA256SUMS: line 2 is not a SHA-256 digest and a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.archive.empty());
        // An archive that passes gives no message, so "passed" stands in and shows up in the
        // failure output beside the refusal that was expected.
        EXPECT_EQ(tools::checkReleaseZip(c.archive, smallReleaseRules()).value_or("passed"),
                  c.said);
    }
}

// The program packs the files it is given and checks what it packed; a check
// against another date fails and says so.
TEST(ReleaseZipCheck, TheProgramChecksWhatItPacked) {
    test::TempDir dir;
    std::string files;
    for (const tools::ReleaseEntry& entry : smallRelease()) {
        test::writeFile(dir / ("\\" + entry.name), entry.data);
        // Each argument pairs an entry name with the file to read, in single quotes for the shell,
        // so the temporary path must not contain one.
        files += " '" + entry.name + "=" + (dir / ("\\" + entry.name)) + "'";
    }
    const std::string zip = dir / "\\release.zip";
    const std::string tool = std::string("'") + TERVALIS_RELEASE_ZIP_PATH + "'";
    // The program takes the date from the environment, both when it packs and when it checks.
    const std::string epoch = "SOURCE_DATE_EPOCH=" + std::to_string(kCommitTime);
    const test::ChildOutput pack =
        test::runShell(epoch + " " + tool + " '" + zip + "'" + files + " 2>&1");
    ASSERT_EQ(pack.exitCode, 0) << pack.out;
    // The program must write the same bytes as the library call made here, given the same entries
    // and time.
    EXPECT_EQ(test::readFile(zip), packed(smallRelease()));

    const std::string check =
        tool + " --check '" + zip +
        "' --text 使用说明.txt --digests SHA256SUMS Tervalis.exe 使用说明.txt "
        "LICENSE SHA256SUMS 2>&1";
    const test::ChildOutput passed = test::runShell(epoch + " " + check);
    EXPECT_EQ(passed.exitCode, 0) << passed.out;
    // Errors are sent to the same output, so an empty string means that a passing check prints
    // nothing at all.
    EXPECT_EQ(passed.out, "");
    // The archive is unchanged and the expected time moves on an hour, so the roles in the message
    // are the reverse of the "another date" case: 18:43:54 is found and 19:43:54 wanted.
    const test::ChildOutput later =
        test::runShell("SOURCE_DATE_EPOCH=" + std::to_string(kCommitTime + 3600) + " " + check);
    EXPECT_EQ(later.exitCode, 1);
    EXPECT_EQ(later.out, "tervalis-release-zip: " + zip +
                             ": entry Tervalis.exe: dated 2026-12-14 18:43:54, not 2026-12-14 "
                             "19:43:54 (UTC)\n");
}

}  // namespace
}  // namespace tervalis
