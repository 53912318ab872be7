/*
 * Builds small ZIP archives in memory, alters chosen bytes in some, writes each to a temporary
 * folder and checks what the reader makes of it. The reader is used in a fixed order:
 * findDirectory() locates the central directory, a ZipRecordWalk steps through its records, and
 * readLocalHeader() follows one record to its data. Tests that need only the outcome go through
 * walk(), which runs the first two steps and collects the result. The expected values rest on the
 * fixed field offsets of the ZIP format, so a change to the builder's layout can move what a patch
 * hits.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

#include "install/zip_records.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace tervalis {
namespace {

// The two flags tell apart the ways to refuse an archive: `found` false means no usable end
// record, `failed` true means the walk broke off at a record. `failed` stays false when nothing
// was found, because no walk took place.
struct Walked {
    bool found = false;
    bool failed = false;
    std::vector<ZipRecord> records;
};

Walked walk(const std::string& path) {
    ZipFile file(path);
    Walked walked;
    const auto directory = findDirectory(file);
    walked.found = directory.has_value();
    if (directory) {
        ZipRecordWalk records(file, *directory);
        // next() gives nothing both at the end and at a bad record, so failed() has to be asked
        // after the loop to tell the two apart. Records read before the bad one are kept.
        while (auto record = records.next()) {
            walked.records.push_back(std::move(*record));
        }
        walked.failed = records.failed();
    }
    return walked;
}

std::uint32_t crcOf(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Overwrites `count` bytes from `at`, lowest byte first as ZIP stores its numbers; 0x00030003 over
// 4 bytes becomes 03 00 03 00, which sets two neighbouring 16-bit fields to 3. The range must lie
// inside `bytes`, since nothing is inserted and no bound is checked.
std::string patched(std::string bytes, std::size_t at, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return bytes;
}

// However the writer laid the archive out, every record gives its real sizes,
// and its local header leads to its own data.
TEST(ZipRecords, EveryLayoutLeadsToTheEntriesData) {
    const std::string stub = "MZ a self-extracting stub " + std::string(1000, '\x90');
    test::RawZipEntry stamped{"dir/stamped.dll", std::string(300, 'x'), true};
    // Flags 0x03 announce a modification and an access time but no creation time, which is why
    // `created` is expected to be absent below.
    stamped.localExtra = test::extendedTimestamp(0x03, 1600000000, 1500000000, 0);
    const std::vector<test::RawZipEntry> entries = {{"first.txt", "one"}, stamped, {"empty.txt"}};
    struct Case {
        std::string what;
        test::RawZipLayout layout;
        std::uint64_t prefix;
    };
    // The last number is the prefix the reader must work out. When the offsets were moved on they
    // already count the stub, so it is 0; otherwise each offset is short by the stub's 1026 bytes.
    const std::vector<Case> cases = {
        {"plain", {}, 0},
        {"zip64 fields on small sizes", {"", false, true}, 0},
        {"stub, offsets moved on", {stub, true, false}, 0},
        {"stub, offsets not moved on", {stub, false, false}, stub.size()},
        {"zip64 and a stub, offsets moved on", {stub, true, true}, 0},
        {"zip64 and a stub, offsets not moved on", {stub, false, true}, stub.size()},
    };
    test::TempDir dir;
    const std::string path = dir / "\\a.zip";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = test::rawZip(entries, c.layout);
        test::writeFile(path, bytes);
        ZipFile file(path);
        const auto directory = findDirectory(file);
        ASSERT_TRUE(directory);
        EXPECT_EQ(directory->entries, entries.size());
        EXPECT_EQ(directory->prefix, c.prefix);
        ZipRecordWalk records(file, *directory);
        // Records are expected in the order in which the entries were handed to the builder.
        for (const test::RawZipEntry& entry : entries) {
            const auto record = records.next();
            ASSERT_TRUE(record);
            EXPECT_EQ(record->name, entry.name);
            EXPECT_EQ(record->uncompressedSize, entry.data.size());
            EXPECT_EQ(record->crc, crcOf(entry.data));
            const auto local = readLocalHeader(file, *record);
            ASSERT_TRUE(local);
            EXPECT_LE(local->dataOffset + record->compressedSize, bytes.size());
            // A deflated entry's bytes in the archive are not its data, so only stored entries can
            // be compared directly.
            if (!entry.deflated) {
                EXPECT_EQ(bytes.substr(local->dataOffset, record->compressedSize), entry.data);
            }
            const ExtendedTimes times = extendedTimes(local->extra);
            EXPECT_EQ(times.modified.has_value(), !entry.localExtra.empty());
            if (!entry.localExtra.empty()) {
                EXPECT_EQ(times.modified, 1600000000);
                EXPECT_EQ(times.accessed, 1500000000);
                EXPECT_FALSE(times.created);
            }
        }
        // The walk must end here because the directory is finished, not because a record was
        // refused.
        EXPECT_FALSE(records.next());
        EXPECT_FALSE(records.failed());
    }
}

// Archives whose numbers cannot be true are refused where the lie shows: as a
// whole when the end record lies, at the record when the directory does.
TEST(ZipRecords, LyingNumbersAreRefused) {
    const std::vector<test::RawZipEntry> entries = {{"a.txt", "aaaa"}, {"b.txt", "bbbb"}};
    const std::string plain = test::rawZip(entries);
    const std::string zip64 = test::rawZip(entries, {"", false, true});
    // An end record without a comment is 22 bytes long and closes the file.
    const std::size_t endAt = plain.size() - 22;
    // The first central record of the zip64 archive: its extra field's length is at 30.
    const std::size_t zip64Record = zip64.find("PK\x01\x02");
    struct Case {
        std::string what;
        std::string bytes;
        bool found;
        std::size_t records;
    };
    // Offsets 8 and 10 of the end record hold its two entry counts. Three records need at least 3
    // * 46 = 138 bytes, but this directory has two of 46 + 5 = 51, or 102. Cutting 40 bytes off
    // the front leaves the stated offset 40 beyond the real start. The second record begins 46 + 5
    // after the first, and 28 into it is its name length. The last case adds a 22-byte end record
    // claiming a 65535-byte comment, so the search must go on to the real one.
    const std::vector<Case> cases = {
        {"no end record", "<html>error page</html>", false, 0},
        {"more entries than the directory can hold", patched(plain, endAt + 8, 0x00030003, 4),
         false, 0},
        {"directory said to start past where it lies", plain.substr(40), false, 0},
        {"spans disks", patched(plain, endAt + 4, 1, 2), false, 0},
        {"second record reaches past the directory",
         patched(plain, plain.find("PK\x01\x02") + 46 + 5 + 28, 200, 2), true, 1},
        {"zip64 field missing", patched(zip64, zip64Record + 30, 0, 2), true, 0},
        {"trailing end record whose comment would pass the file's end",
         plain + "PK\x05\x06" + std::string(16, '\0') + "\xff\xff", true, 2},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(dir / "\\a.zip", c.bytes);
        const Walked walked = walk(dir / "\\a.zip");
        EXPECT_EQ(walked.found, c.found);
        EXPECT_EQ(walked.records.size(), c.records);
        // A walk counts as failed when the directory was found but fewer than the two entries came
        // out: one record read means failed, two means not.
        EXPECT_EQ(walked.failed, c.found && c.records < entries.size());
    }
}

// Some writers leave nonsense in a zip64 archive's classic end record; bsdtar
// and unzip read it by its zip64 end record, and so does this reader. The
// zip64 record is still held to every rule the classic one was.
TEST(ZipRecords, AZip64ArchiveIsReadByItsZip64EndRecordWhateverTheClassicOneHolds) {
    const std::vector<test::RawZipEntry> entries = {{"a.txt", "aaaa"}, {"b.txt", "bbbb"}};
    const std::string stub = "MZ a stub " + std::string(500, '\x90');
    struct Lie {
        std::string what;
        std::vector<std::pair<std::size_t, std::uint64_t>> fields;  // offset in the record, value
    };
    // In the classic end record, offsets 4 and 6 hold disk numbers, 8 and 10 entry counts, 12 the
    // directory's size and 16 its offset.
    const std::vector<Lie> lies = {
        {"every field all ones, as streaming writers leave it",
         {{4, 0xffff}, {6, 0xffff}, {8, 0xffff}, {10, 0xffff}, {12, 0xffffffff}, {16, 0xffffffff}}},
        {"disk numbers", {{4, 3}, {6, 2}}},
        {"entry counts that disagree", {{8, 5}, {10, 7}}},
        {"a directory larger than the file", {{12, 0x7fff0000}}},
        {"an offset past the file", {{16, 0x7fff0000}}},
        {"every field", {{4, 1}, {6, 1}, {8, 0}, {10, 1}, {12, 3}, {16, 9}}},
    };
    test::TempDir dir;
    for (const test::RawZipLayout& layout :
         {test::RawZipLayout{"", false, true}, test::RawZipLayout{stub, false, true}}) {
        const std::string zip64 = test::rawZip(entries, layout);
        const std::size_t endAt = zip64.size() - 22;
        for (const Lie& lie : lies) {
            SCOPED_TRACE(lie.what + (layout.prefix.empty() ? "" : ", behind a stub"));
            std::string bytes = zip64;
            for (const auto& [at, value] : lie.fields) {
                // The fields before offset 12 are 16 bits wide, those at 12 and 16 are 32 bits.
                bytes = patched(bytes, endAt + at, value, at < 12 ? 2 : 4);
            }
            test::writeFile(dir / "\\a.zip", bytes);
            const Walked walked = walk(dir / "\\a.zip");
            ASSERT_TRUE(walked.found);
            // This has to stop the test on a mismatch, because records[1] is read just below.
            ASSERT_EQ(walked.records.size(), entries.size());
            EXPECT_FALSE(walked.failed);
            EXPECT_EQ(walked.records[1].name, "b.txt");
        }
    }
    // Beneath such a classic record, a zip64 record or locator that lies is
    // refused as it always was.
    const std::string sound = test::rawZip(entries, {"", false, true});
    // Puts disk number 1 into the classic record, and the cases below all start from this archive.
    const std::string zip64 = patched(sound, sound.size() - 22 + 4, 1, 2);
    const std::size_t record = zip64.find("PK\x06\x06");
    const std::size_t locator = zip64.find("PK\x06\x07");
    // The zip64 record has its disk number at 16, entry counts at 24 and 32, directory size at 40
    // and offset at 48; the locator has a disk number at 4 and the count of disks at 16. The case
    // with 1000 entries changes both counts, so that it is not refused merely because they
    // disagree.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"zip64 record's signature broken", patched(zip64, record, 0x06064b51, 4)},
        {"zip64 record spans disks", patched(zip64, record + 16, 1, 4)},
        {"zip64 record's entry counts disagree", patched(zip64, record + 24, 3, 8)},
        {"zip64 record names more entries than its directory holds",
         patched(patched(zip64, record + 24, 1000, 8), record + 32, 1000, 8)},
        {"zip64 record's directory larger than the file", patched(zip64, record + 40, 0xffffff, 8)},
        {"zip64 record's directory said to start past where it lies",
         patched(zip64, record + 48, 0xffff, 8)},
        {"locator names another disk", patched(zip64, locator + 4, 1, 4)},
        {"locator counts two disks", patched(zip64, locator + 16, 2, 4)},
    };
    for (const auto& [what, bytes] : refused) {
        SCOPED_TRACE(what);
        test::writeFile(dir / "\\a.zip", bytes);
        EXPECT_FALSE(walk(dir / "\\a.zip").found);
    }
}

// The local header must agree with its record, as minizip required.
TEST(ZipRecords, LocalHeaderThatDisagreesIsRefused) {
    test::TempDir dir;
    const std::string path = dir / "\\a.zip";
    test::writeFile(path, test::rawZip({{"a.txt", "aaaa"}}));
    ZipFile file(path);
    const auto directory = findDirectory(file);
    ASSERT_TRUE(directory);
    ZipRecordWalk records(file, *directory);
    const auto record = records.next();
    ASSERT_TRUE(record);
    // The unchanged record must pass first; otherwise the refusals below would prove nothing about
    // the field that was changed.
    ASSERT_TRUE(readLocalHeader(file, *record));
    // Each lie alters one field. The last offset is close enough to the 64-bit limit that adding
    // the 30-byte fixed header wraps round to 25, so a bounds check made by plain addition would
    // let it through.
    const std::vector<std::pair<std::string, std::function<void(ZipRecord&)>>> lies = {
        {"name length", [](ZipRecord& r) { r.name += "x"; }},
        {"method", [](ZipRecord& r) { r.method = 8; }},
        {"crc", [](ZipRecord& r) { r.crc ^= 1; }},
        {"size", [](ZipRecord& r) { r.uncompressedSize += 1; }},
        {"offset", [](ZipRecord& r) { r.headerOffset += 1; }},
        {"offset past the end", [](ZipRecord& r) { r.headerOffset = UINT64_MAX - 4; }},
    };
    for (const auto& [what, lie] : lies) {
        SCOPED_TRACE(what);
        // A fresh copy each time keeps one lie from carrying over into the next.
        ZipRecord changed = *record;
        lie(changed);
        EXPECT_FALSE(readLocalHeader(file, changed));
    }
}

// 200,000 entries: more than the 32-bit end record counts, read in blocks.
TEST(ZipRecords, ManyEntriesAreWalkedToTheEnd) {
    // A classic end record counts entries in 16 bits, at most 65535, so this number needs the
    // zip64 record.
    constexpr std::size_t kEntries = 200000;
    std::vector<test::RawZipEntry> entries;
    entries.reserve(kEntries);
    for (std::size_t i = 0; i < kEntries; ++i) {
        entries.emplace_back("f/" + std::to_string(i));
    }
    test::TempDir dir;
    test::writeFile(dir / "\\a.zip", test::rawZip(entries, {"", false, true}));
    const Walked walked = walk(dir / "\\a.zip");
    ASSERT_EQ(walked.records.size(), kEntries);
    EXPECT_FALSE(walked.failed);
    EXPECT_EQ(walked.records.back().name, "f/199999");
}

}  // namespace
}  // namespace tervalis
