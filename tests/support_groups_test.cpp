/*
 * Fixes the texts made from the support-group setting: which groups get a line, and what the
 * closing box says with groups and without.
 */
#include <gtest/gtest.h>

#include "state/support_groups.h"

namespace tervalis {
namespace {

TEST(SupportGroups, GroupsWithoutANumberHaveNoLine) {
    struct Case {
        std::string setting;
        std::vector<std::string> lines;
    };
    // An empty number drops its group just as 未设置 does. A blank after the number is trimmed, while
    // the one after the colon stays.
    const std::vector<Case> cases = {
        {"", {}},
        {";;", {}},
        {"QQ群1:未设置;QQ群2:未设置;QQ群3:未设置", {}},
        {"QQ群1:123456;QQ群2:;QQ群3:654321", {"QQ群1:123456", "QQ群3:654321"}},
        {"QQ群1:未设置;QQ群2: 777 ", {"QQ群2: 777"}},
        {"QQ群1:123456", {"QQ群1:123456"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(supportGroupLines(c.setting), c.lines) << c.setting;
    }
}

TEST(SupportGroups, ClosingBoxNamesTheGroupsOrOnlyAsksToStartTheGame) {
    EXPECT_EQ(installDoneText({"QQ群1:123456", "QQ群3:654321"}),
              "请关闭本程序并正常启动游戏\r\n如有问题请前往QQ群寻求帮助\r\nQQ群:\r\n"
              "QQ群1:123456\r\nQQ群3:654321");
    EXPECT_EQ(installDoneText({}), "请关闭本程序并正常启动游戏");
    EXPECT_EQ(installDoneText().find("未设置"), std::string::npos);
}

}  // namespace
}  // namespace tervalis
