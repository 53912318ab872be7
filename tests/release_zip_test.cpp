#include <gtest/gtest.h>

#include <minizip/unzip.h>

#include <random>
#include <string>
#include <vector>

#include "release_zip.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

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
    if (zip == nullptr) {
        return entries;
    }
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        ReadEntry entry;
        char name[256] = {};
        EXPECT_EQ(
            unzGetCurrentFileInfo64(zip, &entry.info, name, sizeof(name), nullptr, 0, nullptr, 0),
            UNZ_OK);
        entry.name = name;
        EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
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
        EXPECT_EQ(read[i].info.flag & 0x0800u, 0x0800u) << "the name is not flagged UTF-8";
        EXPECT_EQ(read[i].info.dosDate, ((2026u - 1980) << 25 | 12u << 21 | 14u << 16) |
                                            (18u << 11 | 43u << 5 | 54u / 2));
        EXPECT_EQ(read[i].info.version, (3u << 8) | 30);
        EXPECT_EQ(read[i].info.external_fa, 0100644u << 16);
        EXPECT_EQ(read[i].info.size_file_extra, 0u);
    }
    // Noise does not shrink: stored as it is. Text is deflated.
    EXPECT_EQ(read[0].info.compression_method, 0u);
    EXPECT_EQ(read[1].info.compression_method, static_cast<uLong>(Z_DEFLATED));
    EXPECT_LT(read[1].info.compressed_size, guide.size() / 10);
}

TEST(ReleaseZip, TheSameFilesAndTimeGiveTheSameBytesAndTimesBefore1980TakeItsFirstDay) {
    const std::vector<tools::ReleaseEntry> entries = {{"LICENSE", "MIT\n"}, {"a.txt", "a"}};
    EXPECT_EQ(tools::buildReleaseZip(entries, kCommitTime),
              tools::buildReleaseZip(entries, kCommitTime));
    EXPECT_NE(tools::buildReleaseZip(entries, kCommitTime),
              tools::buildReleaseZip(entries, kCommitTime + 2));

    const auto early = tools::buildReleaseZip(entries, 0);
    ASSERT_TRUE(early);
    test::TempDir dir;
    test::writeFile(dir / "\\early.zip", *early);
    const std::vector<ReadEntry> read = readBack(dir / "\\early.zip");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].info.dosDate, (1u << 21 | 1u << 16));
}

}  // namespace
}  // namespace tervalis
