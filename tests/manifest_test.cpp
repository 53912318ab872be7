/*
 * Feeds manifest texts to applyManifest and checks what reaches the release rows, the date gate
 * fields, fetchStatus and the log. The manifest helper builds a valid document around a given list
 * of files, and the tests alter it or its entries before dumping it to text. Two kinds of failure
 * are kept apart: an unreadable manifest changes no row and ends as BadManifest, while a refused
 * file name costs only its own entry and the status stays Fine. The last test calls dateGateOn
 * directly with fixed dates, so it does not depend on the clock.
 */
#include <gtest/gtest.h>

#include "support/log.h"
#include "support/release_edit.h"

#include <nlohmann/json.hpp>

#include "remote/manifest.h"

namespace tervalis {
namespace {

// nlohmann::json turns a braced list into an object when each element is a pair that starts with a
// string, and into an array otherwise. That is why the outer list here becomes an object and a
// list of such entries passed as files becomes an array. The month counts from 0, so 4 goes with
// the 05 in the date.
nlohmann::json manifest(nlohmann::json files) {
    return {{"yer", 2000},
            {"mos", 4},
            {"days", 10},
            {"fileday", "2000-05-10"},
            {"dxmd5", "0123456789abcdef0123456789abcdef"},
            {"files", std::move(files)}};
}

// Id 0 comes twice, and the row ends with all three values of the second entry: b.zip, m0b and 11.
// Id 50 is passed over without a log line or a failure, and id 99 lands in row 15, so an id is not
// always the row's index.
TEST(Manifest, FilesFillTheirRowsByIdAndLaterEntriesWin) {
    AppState state;
    applyManifest(state, manifest({{{"id", 0}, {"name", "a.zip"}, {"md5", "m0"}, {"size", 10}},
                                   {{"id", 50}, {"name", "x.zip"}, {"md5", "m"}, {"size", 1}},
                                   {{"id", 99}, {"name", "peizi.zip"}, {"md5", "m99"}, {"size", 7}},
                                   {{"id", 0}, {"name", "b.zip"}, {"md5", "m0b"}, {"size", 11}}})
                             .dump());
    EXPECT_EQ(test::logAfterConstruction(state),
              "开始解析获取的插件信息数据\r\n解析插件信息数据方法完成!\r\n");
    EXPECT_EQ(state.release()->rows[0].remoteFileName, "b.zip");
    EXPECT_EQ(state.release()->rows[0].expectedMd5, "m0b");
    EXPECT_EQ(state.release()->rows[0].expectedSize, 11);
    EXPECT_EQ(state.release()->rows[15].remoteFileName, "peizi.zip");
    EXPECT_EQ(state.release()->latestFileDate, "2000-05-10");
    EXPECT_EQ(state.release()->d912pxyMd5, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(state.gateMonth, 4);
    EXPECT_EQ(state.gateDay, 10);
    EXPECT_EQ(state.fetchStatus, FetchStatus::Fine);
}

TEST(Manifest, UnreadableManifestChangesNothing) {
    nlohmann::json withoutDigest = manifest(nlohmann::json::array());
    withoutDigest.erase("dxmd5");
    nlohmann::json wrongSize = manifest({{{"id", 0}, {"name", "a"}, {"md5", "m"}, {"size", "10"}}});
    nlohmann::json wrongSha256 =
        manifest({{{"id", 0}, {"name", "a"}, {"md5", "m"}, {"size", 10}, {"sha256", nullptr}}});
    for (const std::string& text : {withoutDigest.dump(), wrongSize.dump(), wrongSha256.dump(),
                                    std::string("not json"), std::string("[]")}) {
        AppState state;
        test::changeRelease(state,
                            [&](Release& release) { release.rows[0].remoteFileName = "kept.zip"; });
        applyManifest(state, text);
        EXPECT_EQ(state.fetchStatus, FetchStatus::BadManifest);
        EXPECT_EQ(test::logAfterConstruction(state),
                  "开始解析获取的插件信息数据\r\n解析插件信息数据方法失败!\r\n");
        // This is the text the date holds before any manifest has been applied.
        EXPECT_EQ(state.release()->latestFileDate, "未获取到/获取中");
        EXPECT_EQ(state.release()->rows[0].remoteFileName, "kept.zip");
    }
}

// A SHA-256 is taken in lower case, as digests are compared: upper case names
// the same digest. One the package cannot meet (cut short) fails its row at
// the check instead of leaving it to its MD5 alone. A later entry without one
// leaves its row without one.
TEST(Manifest, Sha256IsOptionalAndTakenInLowerCase) {
    const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    AppState state;
    // Row 3 starts with a digest, so the empty result expected below shows that an entry without
    // one clears what was there.
    test::changeRelease(state,
                        [&](Release& release) { release.rows[3].expectedSha256 = "earlier"; });
    applyManifest(
        state,
        manifest({{{"id", 0}, {"name", "a.zip"}, {"md5", "m"}, {"size", 1}, {"sha256", digest}},
                  {{"id", 1}, {"name", "b.zip"}, {"md5", "m"}, {"size", 1}, {"sha256", "BA78"}},
                  {{"id", 4}, {"name", "e.zip"}, {"md5", "m"}, {"size", 1}, {"sha256", upper}},
                  {{"id", 2}, {"name", "c.zip"}, {"md5", "m"}, {"size", 1}, {"sha256", digest}},
                  {{"id", 2}, {"name", "c.zip"}, {"md5", "m"}, {"size", 1}},
                  {{"id", 3}, {"name", "d.zip"}, {"md5", "m"}, {"size", 1}}})
            .dump());
    EXPECT_EQ(test::logAfterConstruction(state),
              "开始解析获取的插件信息数据\r\n解析插件信息数据方法完成!\r\n");
    // Indexed by row: row 1 keeps the short "BA78" in lower case, row 2 loses the digest its first
    // entry gave, row 3 is cleared, and row 4 turns the upper case text into the same digest as
    // row 0.
    const std::vector<std::string> expected = {digest, "ba78", "", "", digest};
    for (std::size_t row = 0; row < expected.size(); ++row) {
        EXPECT_EQ(state.release()->rows[row].expectedSha256, expected[row]) << row;
    }
}

TEST(Manifest, EmptyFilesStillSetTheDate) {
    AppState state;
    applyManifest(state, manifest(nlohmann::json::array()).dump());
    EXPECT_EQ(state.release()->latestFileDate, "2000-05-10");
    EXPECT_EQ(state.gateYear, 2000);
    // A manifest year of 2000 is behind any later clock, and a later year leaves the gate off, as
    // DateGateRule shows.
    EXPECT_FALSE(state.dateGateActive);
}

// A refused name leaves the row as it was and is logged on one line: a name
// with a line break must not forge log lines, and a name the tool keeps in the
// cache folder must not let the download delete or overwrite that file.
TEST(Manifest, NamesThatAreNotPlainOrThatTheCacheKeepsAreRefused) {
    // The second field is the name as the log must show it: control characters become escapes,
    // other text stays as it is.
    struct Case {
        std::string name;
        std::string shown;
    };
    // Windows drops trailing dots and spaces, ignores case and may give a file a short name such
    // as INSTAL~1.INI, so several spellings reach one reserved file. Device names such as CON or
    // NUL stay devices with an extension added. The name with a NUL byte is built with its length,
    // 8, because a plain literal would end at that byte. U+0085 is a line break and is escaped
    // byte by byte, while the superscript two is printable and is shown unchanged.
    const std::vector<Case> cases = {
        {"", ""},
        {".", "."},
        {"..", ".."},
        {"../x.zip", "../x.zip"},
        {"a/b.zip", "a/b.zip"},
        {"a\\b.zip", "a\\b.zip"},
        {"C:x.zip", "C:x.zip"},
        {"/etc/passwd", "/etc/passwd"},
        {"install.ini", "install.ini"},
        {"DATA.TXT", "DATA.TXT"},
        {"Install.Lock. .", "Install.Lock. ."},
        {"install.ini.tmp", "install.ini.tmp"},
        {"INSTAL~1.INI", "INSTAL~1.INI"},
        {"data~1.txt", "data~1.txt"},
        {"a.zip\r\n安装完成!", "a.zip\\r\\n安装完成!"},
        {"tab\t.zip", "tab\\t.zip"},
        {std::string("nul\0.zip", 8), "nul\\x00.zip"},
        {"esc\x1b[2J.zip", "esc\\x1b[2J.zip"},
        {"del\x7f.zip", "del\\x7f.zip"},
        {"next\xc2\x85line.zip", "next\\xc2\\x85line.zip"},
        {"COM1", "COM1"},
        {"aux.zip", "aux.zip"},
        {"CON", "CON"},
        {"nul.", "nul."},
        {"Nul.txt.zip", "Nul.txt.zip"},
        {"CON .zip", "CON .zip"},
        {"lpt\xc2\xb2.zip", "lpt².zip"},
        {"CONOUT$", "CONOUT$"},
    };
    for (const Case& c : cases) {
        AppState state;
        // All three fields get values of their own first, so an entry that was refused by name but
        // still wrote its MD5 or size would be caught.
        test::changeRelease(
            state, [&](Release& release) { release.rows[0].remoteFileName = "earlier.zip"; });
        test::changeRelease(state,
                            [&](Release& release) { release.rows[0].expectedMd5 = "earlier"; });
        test::changeRelease(state, [&](Release& release) { release.rows[0].expectedSize = 5; });
        applyManifest(
            state, manifest({{{"id", 0}, {"name", c.name}, {"md5", "new"}, {"size", 9}}}).dump());
        EXPECT_EQ(state.release()->rows[0].remoteFileName, "earlier.zip") << c.shown;
        EXPECT_EQ(state.release()->rows[0].expectedMd5, "earlier") << c.shown;
        EXPECT_EQ(state.release()->rows[0].expectedSize, 5) << c.shown;
        // The whole log is compared, so a raw line break let through from a name would fail the
        // test.
        EXPECT_EQ(test::logAfterConstruction(state),
                  "开始解析获取的插件信息数据\r\nARCDPS插件的文件名无效,已忽略:" + c.shown +
                      "\r\n解析插件信息数据方法完成!\r\n")
            << c.shown;
        EXPECT_EQ(state.fetchStatus, FetchStatus::Fine);
    }
}

// These are near misses that a looser rule would refuse: a reserved stem with another extension, a
// reserved name with more after it, a short name ending in ZIP, COM10 beside COM1, and device
// names that merely begin a longer word.
TEST(Manifest, NamesBesideTheReservedOnesAreTaken) {
    for (const std::string name : {"install.zip", "data.txt.zip", "INSTAL~1.ZIP", "插件包.zip",
                                   "console.zip", "COM10.zip", "nul_x.zip", "aux-2.zip"}) {
        AppState state;
        applyManifest(state,
                      manifest({{{"id", 0}, {"name", name}, {"md5", "m"}, {"size", 1}}}).dump());
        EXPECT_EQ(state.release()->rows[0].remoteFileName, name);
    }
}

// In the manifest's year the gate is on before 10 May and off from that day on. A later year is
// off even in January. In an earlier year month and day still decide: 1 January 2021 is on, but 11
// May 2021 is off although it lies before the manifest date.
TEST(Manifest, DateGateRule) {
    struct Case {
        platform::LocalDate today;
        bool on;
    };
    // Manifest date 2022, month 4 (May), day 10.
    const std::vector<Case> cases = {
        {{2022, 4, 9}, true},    {{2022, 4, 10}, false}, {{2022, 3, 30}, true},
        {{2022, 5, 1}, false},   {{2023, 0, 5}, false},  {{2021, 4, 11}, false},
        {{2021, 11, 31}, false}, {{2021, 0, 1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dateGateOn(c.today, 2022, 4, 10), c.on)
            << c.today.year << "-" << c.today.month << "-" << c.today.day;
    }
}

}  // namespace
}  // namespace tervalis
