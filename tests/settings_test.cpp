/*
 * Runs loadSettings and saveSettings against a real install.ini in a temporary game folder. A load
 * fills the AppState, keeping defaults for what is missing or not understood; a save writes the
 * state back as UTF-8 and keeps the player's own keys. The tests then compare the file's bytes,
 * the returned reason and the log. Many check that a file which was not read whole, or cannot be
 * replaced, stays exactly as it was. Where both are called, the load comes first, with the same
 * state and store, so that a refusal at loading carries over to the save.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "state/settings.h"
#include "support/files.h"
#include "support/system.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

using namespace std::string_literals;

// The UTF-8 byte-order mark. A saved file begins with it even when the file read had none.
const std::string kBom = "\xEF\xBB\xBF";

// UTF-8 text as Notepad's "Unicode" saves it: UTF-16 with its byte-order mark.
std::string utf16(const std::string& utf8, bool littleEndian) {
    std::string out;
    // Writes one 16-bit unit as two bytes. The mark 0xFEFF comes out as FF FE in little-endian
    // order and FE FF in big-endian, which is how a reader tells them apart.
    const auto put = [&](std::uint32_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    };
    put(0xFEFF);
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        // The first byte gives the length of the sequence and which of its low bits count. The
        // text must be valid UTF-8: nothing here checks for a stray or missing following byte.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t code = length == 1   ? lead
                             : length == 2 ? lead & 0x1Fu
                             : length == 3 ? lead & 0x0Fu
                                           : lead & 0x07u;
        for (int k = 1; k < length; ++k) {
            // Each following byte adds six bits: C3 A9 gives 3 << 6 | 0x29, which is 0xE9.
            code = code << 6 | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3Fu);
        }
        i += static_cast<std::size_t>(length);
        // Code points past 16 bits become a surrogate pair. 0x1F600, the emoji used below, leaves
        // 0xF600 after the subtraction, so the units are 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
    }
    return out;
}

class SettingsTest : public ::testing::Test {
  protected:
    SettingsTest() { state.gameDir = game.path(); }
    std::string iniPath() const { return game / "\\Installcache\\install.ini"; }

    test::TempDir game;
    AppState state;
    SettingsStore store;
};

TEST_F(SettingsTest, MissingFileKeepsDefaultsAndCreatesTheCacheFolder) {
    loadSettings(state, store);
    EXPECT_TRUE(platform::pathExists(game / "\\Installcache"));
    EXPECT_EQ(state.dxMode, 0);
    EXPECT_EQ(state.d912pxyProfile, 2);
    EXPECT_TRUE(state.showOrderPuzzle);
    EXPECT_TRUE(state.plugins[0].selected);
    EXPECT_FALSE(state.plugins[1].selected);
    // A missing file is no fault: the log, compared whole, has no warning in it.
    EXPECT_EQ(state.logText(),
              "插件数据初始化完成\r\n开始读取设置存档\r\n已成功读取/设定选项存档\r\n");
}

TEST_F(SettingsTest, SaveFromScratchWritesTheExactFile) {
    loadSettings(state, store);
    state.dxMode = 1;
    state.plugins[4].selected = true;
    saveSettings(state, store);
    // The three general keys come first, then one key for each row in row order; plugins[4],
    // ticked above, is the fifth of these. The other true rows are ticked by default.
    const std::string expected = kBom +
                                 "[general]\r\n"
                                 "dx11模式 = 1\r\n"
                                 "d912pxy_配置 = 2\r\n"
                                 "首次使用 = true\r\n"
                                 "ARCDPS插件 = true\r\n"
                                 "SCT流动输出 = false\r\n"
                                 "团队机制插件 = false\r\n"
                                 "团队增益插件 = false\r\n"
                                 "治疗统计插件 = true\r\n"
                                 "配装板插件 = false\r\n"
                                 "神油工具插件 = true\r\n"
                                 "神油坐骑插件 = true\r\n"
                                 "配方搜索插件 = false\r\n"
                                 "D912pxy插件 = false\r\n"
                                 "ReShade插件 = false\r\n"
                                 "SweetFX插件 = false\r\n"
                                 "调用文件 = false\r\n"
                                 "WG专用调用文件 = false\r\n"
                                 "ARCDPS插件包装 = true\r\n"
                                 "配置文件 = true\r\n";
    EXPECT_EQ(test::readFile(iniPath()), expected);
    // The save goes by way of this temporary file, which must not be left behind.
    EXPECT_FALSE(platform::pathExists(iniPath() + ".tmp"));
    EXPECT_NE(state.logText().find("开始保存设置存档\r\n保存设置存档\r\n"), std::string::npos);
}

TEST_F(SettingsTest, ValuesAreParsedByTheirRules) {
    // Each line tries a rule. Digits are read up to the first other character, so 1abc is 1. Key
    // names match whatever their case, as arcdps插件 does. Yes and On count as true, no and off as
    // false; maybe and an empty value leave rows 6 and 7 at their default, which is ticked.
    test::writeFile(iniPath(), kBom +
                                   "[general]\r\n"
                                   "dx11模式 = 1abc\r\n"
                                   "d912pxy_配置 = 7\r\n"
                                   "首次使用 = no\r\n"
                                   "arcdps插件 = off\r\n"
                                   "SCT流动输出 = Yes\r\n"
                                   "团队机制插件 = On\r\n"
                                   "神油工具插件 = maybe\r\n"
                                   "神油坐骑插件 =\r\n");
    loadSettings(state, store);
    EXPECT_EQ(state.dxMode, 1);
    EXPECT_EQ(state.d912pxyProfile, 7);
    EXPECT_FALSE(state.showOrderPuzzle);
    EXPECT_FALSE(state.plugins[0].selected);
    EXPECT_TRUE(state.plugins[1].selected);
    EXPECT_TRUE(state.plugins[2].selected);
    EXPECT_TRUE(state.plugins[6].selected);
    EXPECT_TRUE(state.plugins[7].selected);
}

TEST_F(SettingsTest, IntegerWithoutDigitsFallsBackToTheDefault) {
    struct Case {
        std::string dx;
        std::string profile;
        int expectedDx;
        int expectedProfile;
    };
    // Blanks and a sign may come before the digits. A number too large for the int gives way to
    // the default and is not clamped. The profile column tells a default from a failed parse read
    // as 0, since its default is 2.
    const std::vector<Case> cases = {
        {"", "", 0, 2},
        {"abc", "x1", 0, 2},
        {"  -1", "+1", -1, 1},
        {"99999999999", "-99999999999", 0, 2},
    };
    for (const Case& c : cases) {
        AppState fresh;
        fresh.gameDir = game.path();
        SettingsStore freshStore;
        test::writeFile(iniPath(), "[general]\r\ndx11模式 = " + c.dx +
                                       "\r\nd912pxy_配置 = " + c.profile + "\r\n");
        loadSettings(fresh, freshStore);
        EXPECT_EQ(fresh.dxMode, c.expectedDx) << c.dx;
        EXPECT_EQ(fresh.d912pxyProfile, c.expectedProfile) << c.profile;
    }
}

TEST_F(SettingsTest, UnknownSectionsAndKeysStayInPlace) {
    test::writeFile(iniPath(),
                    "; player's note\r\n[general]\r\n自定义 = 1\r\ndx11模式 = 0\r\n"
                    "[other]\r\nkey = value\r\n");
    loadSettings(state, store);
    state.dxMode = 1;
    saveSettings(state, store);
    const std::string text = test::readFile(iniPath());
    EXPECT_EQ(text.rfind(kBom, 0), 0u);
    const auto note = text.find("; player's note\r\n");
    const auto custom = text.find("自定义 = 1\r\n");
    const auto dx = text.find("dx11模式 = 1\r\n");
    const auto profile = text.find("d912pxy_配置 = 2\r\n");
    const auto other = text.find("[other]\r\nkey = value\r\n");
    ASSERT_NE(note, std::string::npos);
    ASSERT_NE(custom, std::string::npos);
    ASSERT_NE(dx, std::string::npos);
    ASSERT_NE(profile, std::string::npos);
    ASSERT_NE(other, std::string::npos);
    // The changed key is rewritten where it stood, and the missing d912pxy_配置 is added after it,
    // not ahead of the player's lines.
    EXPECT_LT(note, custom);
    EXPECT_LT(custom, dx);
    EXPECT_LT(dx, profile);
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_EQ(text[i - 1], '\r') << "bare line feed at " << i;
        }
    }
}

TEST_F(SettingsTest, FailedSaveLeavesTheOldFileWhole) {
    const std::string original = kBom + "[general]\r\ndx11模式 = 1\r\n";
    test::writeFile(iniPath(), original);
    loadSettings(state, store);
    // The temporary file cannot be created: nothing may touch the existing file.
    platform::makeDirectory(iniPath() + ".tmp");
    state.dxMode = 0;
    const SettingsResult saved = saveSettings(state, store);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.reason, "settings not saved: " + iniPath() + " cannot be written");
    EXPECT_EQ(test::readFile(iniPath()), original);
    // The closing log line is written after a failure too, so it does not tell a good save from a
    // bad one.
    EXPECT_NE(
        state.logText().find("开始保存设置存档\r\n设置存档无法写入,保存失败!\r\n保存设置存档\r\n"),
        std::string::npos);
}

TEST_F(SettingsTest, UnicodeFilesAreReadAsWhatTheyAreAndSavedAsUtf8) {
    const std::string player =
        "; 玩家的说明 😀\r\n[general]\r\ndx11模式 = 1\r\n首次使用 = no\r\n"
        "arcdps插件 = off\r\n自定义😀 = 值\r\n[other]\r\nkey = value\r\n";
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "UTF-16 LE" : "UTF-16 BE");
        AppState fresh;
        fresh.gameDir = game.path();
        SettingsStore freshStore;
        test::writeFile(iniPath(), utf16(player, littleEndian));
        EXPECT_TRUE(loadSettings(fresh, freshStore).ok);
        EXPECT_EQ(fresh.dxMode, 1);
        EXPECT_FALSE(fresh.showOrderPuzzle);
        EXPECT_FALSE(fresh.plugins[0].selected);
        const SettingsResult saved = saveSettings(fresh, freshStore);
        EXPECT_TRUE(saved.ok) << saved.reason;
        const std::string text = test::readFile(iniPath());
        EXPECT_EQ(text.rfind(kBom + "; 玩家的说明 😀\r\n", 0), 0u) << text;
        // Values are written back in one plain form, no and off as false, while the key keeps the
        // player's spelling, arcdps插件 in small letters.
        EXPECT_NE(text.find("[general]\r\ndx11模式 = 1\r\n首次使用 = false\r\n"
                            "arcdps插件 = false\r\n自定义😀 = 值\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("[other]\r\nkey = value\r\n"), std::string::npos) << text;
    }
}

// A file the store cannot read whole is never overwritten: the player's own
// keys after the fault would be lost. What can be read is used.
TEST_F(SettingsTest, FileNotReadWholeIsNeverOverwritten) {
    // Small, so that one case can pass it; the other files must stay under it to fail for their
    // own reason.
    constexpr std::uint64_t kLimit = 256;
    const std::string readable = "[general]\r\ndx11模式 = 1\r\n";
    struct Case {
        std::string name;
        std::string bytes;
        std::string logLine;
        std::string reason;
        int dxMode;
    };
    const std::vector<Case> cases = {
        {"larger than the limit", readable + ";" + std::string(kLimit, 'x'), "设置存档过大",
         "install.ini is larger than 256 bytes", 0},
        {"NUL byte", readable + "\0\r\n自定义 = 1\r\n"s, "设置存档第3行含有空字符", "line 3 of ",
         1},
        {"doubled signature", kBom + kBom + readable, "设置存档第1行无法解析", "line 1 of ", 0},
        {"line without = in a multi-line value",
         readable + "说明 = <<<END\r\n第一行\r\nEND\r\n自定义 = 1\r\n", "设置存档第4行无法解析",
         "cannot be parsed", 1},
        {"section without ]", readable + "[other\r\nkey = value\r\n", "设置存档第3行无法解析",
         "line 3 of ", 1},
        {"text after ]", "[general] dx11模式 = 1\r\n", "设置存档第1行无法解析", "line 1 of ", 0},
        {"key without a name", readable + " = 1\r\n", "设置存档第3行无法解析", "line 3 of ", 1},
        {"UTF-16 cut in a character", utf16(readable, true) + "x", "设置存档编码有误",
         "is not whole UTF-16", 0},
        {"UTF-16 with a lone surrogate", utf16(readable, false) + "\xD8\x3D", "设置存档编码有误",
         "is not whole UTF-16", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState fresh;
        fresh.gameDir = game.path();
        SettingsStore freshStore(kLimit);
        test::writeFile(iniPath(), c.bytes);
        const SettingsResult loaded = loadSettings(fresh, freshStore);
        EXPECT_FALSE(loaded.ok);
        EXPECT_EQ(loaded.reason.rfind("settings will not be saved: ", 0), 0u) << loaded.reason;
        EXPECT_NE(loaded.reason.find(c.reason), std::string::npos) << loaded.reason;
        EXPECT_EQ(fresh.dxMode, c.dxMode);
        fresh.dxMode = 0;
        const SettingsResult saved = saveSettings(fresh, freshStore);
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(saved.reason.rfind("settings not saved: ", 0), 0u) << saved.reason;
        EXPECT_EQ(test::readFile(iniPath()), c.bytes);
        EXPECT_FALSE(platform::pathExists(iniPath() + ".tmp"));
        EXPECT_NE(fresh.logText().find("开始读取设置存档\r\n" + c.logLine +
                                       ",选项将不会保存!\r\n已成功读取/设定选项存档\r\n"
                                       "开始保存设置存档\r\n"
                                       "设置存档未完整读取,不覆盖原文件!\r\n保存设置存档\r\n"),
                  std::string::npos)
            << fresh.logText();
    }
}

// A save never writes what the next load would refuse as too large: a file at
// the limit that the save would make larger stays as it was, and a save that
// reaches the limit exactly is written and read again.
TEST_F(SettingsTest, SaveNeverWritesAFileLargerThanTheLoadReads) {
    constexpr std::uint64_t kLimit = 512;
    const std::string player = kBom + "[general]\r\ndx11模式 = 1\r\n[other]\r\nkey = ";
    // Pads the last value so that the file has exactly size bytes. player is 45 bytes and the
    // closing line end 2, so size 100 takes 53 letters; a size under 47 would wrap the unsigned
    // subtraction.
    const auto fileOfSize = [&](std::uint64_t size) {
        return player + std::string(size - player.size() - 2, 'v') + "\r\n";
    };
    // What the save adds: the keys the player's file leaves out.
    SettingsStore unlimited;
    test::writeFile(iniPath(), fileOfSize(100));
    ASSERT_TRUE(loadSettings(state, unlimited).ok);
    ASSERT_TRUE(saveSettings(state, unlimited).ok);
    // Measured, not written down, so the table follows when settings keys are added. They do raise
    // growth, though, and kLimit - growth has to stay at 47 or more for fileOfSize.
    const std::uint64_t growth = test::readFile(iniPath()).size() - 100;
    ASSERT_GT(growth, 0u);
    struct Case {
        std::string name;
        std::uint64_t fileSize;
        bool saved;
    };
    // A load accepts a file of exactly 512 bytes. With growth g, a file of 512 - g bytes is saved
    // as 512 and passes, while one of 513 - g would become 513 and is refused.
    const std::vector<Case> cases = {
        {"a file at the limit that the save makes larger", kLimit, false},
        {"a save one byte past the limit", kLimit - growth + 1, false},
        {"a save that reaches the limit", kLimit - growth, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = fileOfSize(c.fileSize);
        test::writeFile(iniPath(), original);
        AppState fresh;
        fresh.gameDir = game.path();
        SettingsStore limited(kLimit);
        ASSERT_TRUE(loadSettings(fresh, limited).ok);
        EXPECT_EQ(fresh.dxMode, 1);
        const SettingsResult saved = saveSettings(fresh, limited);
        EXPECT_EQ(saved.ok, c.saved) << saved.reason;
        if (c.saved) {
            EXPECT_EQ(test::readFile(iniPath()).size(), kLimit);
            AppState nextRun;
            nextRun.gameDir = game.path();
            SettingsStore nextStore(kLimit);
            EXPECT_TRUE(loadSettings(nextRun, nextStore).ok);
            // This save adds nothing, as the first one already wrote the missing keys, so the file
            // stays within the limit.
            EXPECT_TRUE(saveSettings(nextRun, nextStore).ok);
            continue;
        }
        EXPECT_EQ(saved.reason,
                  "settings not saved: " + iniPath() + " would be larger than 512 bytes");
        EXPECT_EQ(test::readFile(iniPath()), original);
        EXPECT_FALSE(platform::pathExists(iniPath() + ".tmp"));
        EXPECT_NE(fresh.logText().find("开始保存设置存档\r\n设置存档保存后将超过512字节,"
                                       "不覆盖原文件!\r\n保存设置存档\r\n"),
                  std::string::npos)
            << fresh.logText();
    }
}

TEST_F(SettingsTest, UnreadableFileIsNeitherReadNorReplaced) {
    platform::makeDirectory(game / "\\Installcache");
    // A folder with the file's name exists but cannot be read as a file; the file put inside it
    // shows at the end whether it was replaced.
    platform::makeDirectory(iniPath());
    test::writeFile(iniPath() + "/keep", "x");
    const SettingsResult loaded = loadSettings(state, store);
    EXPECT_FALSE(loaded.ok);
    EXPECT_NE(loaded.reason.find("install.ini cannot be read"), std::string::npos);
    EXPECT_NE(state.logText().find("设置存档无法读取,选项将不会保存!\r\n"), std::string::npos);
    EXPECT_FALSE(saveSettings(state, store).ok);
    EXPECT_EQ(test::readFile(iniPath() + "/keep"), "x");
}

// Blank lines, comments, odd spacing, an empty section name and a key given
// twice (the last counts, as when reading) are all read whole.
TEST_F(SettingsTest, UnusualButWholeFilesAreSaved) {
    // Lines end here in a line feed, in a lone carriage return and in both. The value a=b is split
    // off at the first = only, and the later 自定义 = c takes its place in the saved file.
    test::writeFile(iniPath(), kBom +
                                   "# note\n\n  [ general ]  \n\tdx11模式\t=\t1 \r"
                                   "自定义 = a=b\r\n自定义 = c\r\n[]\r\ntop = 1\r\n");
    EXPECT_TRUE(loadSettings(state, store).ok);
    EXPECT_EQ(state.dxMode, 1);
    const SettingsResult saved = saveSettings(state, store);
    EXPECT_TRUE(saved.ok) << saved.reason;
    EXPECT_TRUE(saved.reason.empty());
    const std::string text = test::readFile(iniPath());
    EXPECT_NE(text.find("top = 1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[general]\r\ndx11模式 = 1\r\n自定义 = c\r\n"), std::string::npos) << text;
}

TEST_F(SettingsTest, SaveNeverWritesThroughALinkBesideTheFile) {
    // Loaded first because this creates the cache folder that the link is placed in.
    loadSettings(state, store);
    test::writeFile(game / "\\outside.txt", "keep");
    if (!test::makeFileLink(game / "\\outside.txt", iniPath() + ".tmp")) {
        GTEST_SKIP() << "this system cannot make file links";
    }
    // Opening the .tmp name for writing would follow the link into outside.txt. Unlike a folder in
    // that place, a link does not stop the save: install.ini is still written.
    saveSettings(state, store);
    EXPECT_EQ(test::readFile(game / "\\outside.txt"), "keep");
    EXPECT_NE(test::readFile(iniPath()).find("dx11模式 = 0\r\n"), std::string::npos);
}

// A cache folder that is a link out of the game folder (to another game's, say)
// is neither read nor written: the choices live in memory only.
TEST_F(SettingsTest, CacheFolderLeadingOutIsNeitherReadNorWritten) {
    test::TempDir outside;
    // dx11模式 is 1 here and 0 by default, so reading this file would show in state.
    test::writeFile(outside / "\\install.ini", "[general]\r\ndx11模式 = 1\r\n");
    // Made before the load, which would otherwise create a real folder of that name.
    if (!test::makeFolderLink(outside.path(), game / "\\Installcache")) {
        GTEST_SKIP() << "this system cannot make a link to a folder";
    }
    const auto before = test::folderContents(outside.path());
    const std::string link = game / "\\Installcache";

    const SettingsResult loaded = loadSettings(state, store);
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.reason, "settings not read: " + link + " leads out of the game folder");
    EXPECT_EQ(state.dxMode, 0);
    state.dxMode = 1;
    const SettingsResult saved = saveSettings(state, store);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.reason, "settings not saved: " + link + " leads out of the game folder");
    EXPECT_EQ(test::folderContents(outside.path()), before);
    EXPECT_EQ(state.logText(), "插件数据初始化完成\r\n开始读取设置存档\r\n" + link +
                                   "指向游戏目录以外的位置,选项将不会读取和保存!\r\n"
                                   "已成功读取/设定选项存档\r\n开始保存设置存档\r\n" +
                                   link +
                                   "指向游戏目录以外的位置,不保存设置存档!\r\n保存设置存档\r\n");
}

}  // namespace
}  // namespace tervalis
