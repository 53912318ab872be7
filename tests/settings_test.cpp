#include <gtest/gtest.h>

#include "platform/platform.h"
#include "state/settings.h"
#include "support/files.h"
#include "support/system.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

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
    EXPECT_EQ(state.logText(),
              "插件数据初始化完成\r\n开始读取设置存档\r\n已成功读取/设定选项存档\r\n");
}

TEST_F(SettingsTest, SaveFromScratchWritesTheExactFile) {
    loadSettings(state, store);
    state.dxMode = 1;
    state.plugins[4].selected = true;
    saveSettings(state, store);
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
    EXPECT_FALSE(platform::pathExists(iniPath() + ".tmp"));
    EXPECT_NE(state.logText().find("开始保存设置存档\r\n保存设置存档\r\n"), std::string::npos);
}

TEST_F(SettingsTest, ValuesAreParsedByTheirRules) {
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
    saveSettings(state, store);
    EXPECT_EQ(test::readFile(iniPath()), original);
    EXPECT_NE(state.logText().find("保存设置存档\r\n"), std::string::npos);
}

TEST_F(SettingsTest, SaveNeverWritesThroughALinkBesideTheFile) {
    loadSettings(state, store);
    test::writeFile(game / "\\outside.txt", "keep");
    if (!test::makeFileLink(game / "\\outside.txt", iniPath() + ".tmp")) {
        GTEST_SKIP() << "this system cannot make file links";
    }
    saveSettings(state, store);
    EXPECT_EQ(test::readFile(game / "\\outside.txt"), "keep");
    EXPECT_NE(test::readFile(iniPath()).find("dx11模式 = 0\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tervalis
