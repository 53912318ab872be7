/*
 * Checks the help text both as a plain string and as drawn in the tab, where the fixture's harness
 * clicks, then gives back the drawn text and item rectangles. Each test builds its own fixture and
 * must open the help tab before it reads anything from it.
 */
#include <gtest/gtest.h>

#include "screen_fixture.h"
#include "shell/help_page.h"
#include "state/build_settings.h"

namespace tervalis {
namespace {

using test::ScreenFixture;

TEST(HelpTab, TextWithTheSupportGroupsAndEightLinkButtonsTwoPerLine) {
    // Each group takes one line ended by \r\n, in the order given; with no groups the two fixed
    // lines meet without a blank one.
    EXPECT_NE(helpText({"QQ群1:123456", "QQ群3:654321"})
                  .find("如需sct图标包请前往QQ群下载\r\nQQ群1:123456\r\nQQ群3:654321\r\n请注意!"),
              std::string::npos);
    EXPECT_NE(helpText({}).find("如需sct图标包请前往QQ群下载\r\n请注意!"), std::string::npos);

    ScreenFixture f;
    // A tab bar lays its tabs out in its second frame.
    f.harness.frames(2);
    f.harness.click("帮助");
    EXPECT_TRUE(f.harness.showsText("可前往QQ群或百度下载安装运行库"));
    EXPECT_EQ(f.harness.text().find("未设置"), std::string::npos) << "no line for an unset group";

    const auto& links = helpLinks();
    // Links are taken in pairs (0 and 1, then 2 and 3), so an odd count would read past the end.
    for (std::size_t i = 0; i < links.size(); i += 2) {
        const test::DrawnItem left = f.harness.item(links[i].label);
        const test::DrawnItem right = f.harness.item(links[i + 1].label);
        EXPECT_EQ(left.min.y, right.min.y) << links[i].label;
        EXPECT_GT(right.min.x, left.max.x);
        EXPECT_LE(right.max.x, 340.0f) << links[i + 1].label << " fits the window";
    }
    f.harness.click("前往Reshade官方网站");
    f.harness.click("前往ARCDPS作者网站");
    // Comparing the whole list also fails on a wrong order or an extra opening.
    EXPECT_EQ(f.opened, (std::vector<std::string>{build::kUrlReshade, build::kUrlArcdps}));
}

// The help text is broken between names: a line wider than its region breaks
// between Chinese characters, never inside "arcdps.ini".
TEST(HelpTab, TextWrapsBetweenNames) {
    ScreenFixture f;
    f.harness.frames(2);
    f.harness.click("帮助");
    f.harness.frames(2);
    f.harness.showsText("");
    const std::string& shown = f.harness.text();
    // This matches only if the path is unbroken, so a newline found before 即可 must come after
    // arcdps.ini.
    const std::size_t line = shown.find("关闭游戏删除addons/arcdps/arcdps.ini");
    ASSERT_NE(line, std::string::npos) << shown;
    const std::size_t end = shown.find("即可", line);
    ASSERT_NE(end, std::string::npos) << shown;
    EXPECT_NE(shown.substr(line, end - line).find('\n'), std::string::npos)
        << "the line is wider than the region: " << shown.substr(line, end - line);
    const auto scroll = test::childScroll("tutorial");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->maxX, 0.0f) << "nothing wider than the region";
}

}  // namespace
}  // namespace tervalis
