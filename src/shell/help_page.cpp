/*
 * Supplies the help page's content: one long text with the caller's group lines set into it, and a
 * fixed table of labelled links. Both are built from literals and build settings, without reading
 * any state.
 */
#include "shell/help_page.h"

#include "state/build_settings.h"

namespace tervalis {

std::string helpText(const std::vector<std::string>& groups) {
    std::string text =
        "可前往QQ群或百度下载安装运行库\r\n"
        "如需sct图标包请前往QQ群下载\r\n";
    // Each group gets its own line between the download hints and the fixed guide: A and B add
    // "A\r\nB\r\n". An empty list adds nothing, and the guide follows the hints directly.
    for (const std::string& group : groups) {
        text += group + "\r\n";
    }
    return text +
           "请注意!请注意!请注意!\r\n"
           "1.你可能需要关闭\r\n"
           "Geforce Experinece 游戏内覆盖功能\r\n"
           "2.本工具已改用addonLoader加载插件\r\n"
           "3.安装dps插件情况下所有插件位置都在addon目录下\r\n"
           "\r\n"
           "\r\n"
           "-----字体变成方块-----\r\n"
           "情况一，字体大小调太大了，解决方法:\r\n"
           "关闭游戏删除addons/arcdps/arcdps.ini后重启游戏即可\r\n"
           "根据屏幕分辨率推荐大小:\r\n"
           "1k屏幕 推荐 13-15\r\n"
           "2k屏幕 推荐 18-20\r\n"
           "4k屏幕 推荐 22-24\r\n"
           "否则会很大很大!设置完成后请重启游戏\r\n"
           "情况二，dx12插件还没加载完全等会就好了\r\n"
           "-----兼容问题-----\r\n"
           "已知以下三款硬件级应用存在兼容问题\r\n"
           "1.MSI Afterburner(微星设备)\r\n"
           "2.RivaTuner Statistics Server / RTSS(NVIDIA显卡修改工具)\r\n"
           "3.雷云Razer synapse(雷蛇设备)\r\n"
           "请在游戏运行前关闭或者卸载该应用!\r\n"
           "近期D912PXY插件和SCT流动输出插件兼容性堪忧\r\n"
           "-----汉化丢失-----\r\n"
           "游戏目录 / addons / arcdps / arcdps_font.ttf  字体文件\r\n"
           "游戏目录 / addons / arcdps / arcdps_long.ini  汉化文件\r\n"
           "如果插件界面为英文请确认是否缺失以上文件\r\n"
           "如果插件界面文字为？号请确认游戏目录名是否包含中文\r\n"
           "-----更新常识-----\r\n"
           "首先明确：DPS插件跟随美服版本更新而更新\r\n"
           "美服一般北京时间每周三凌晨零点更新\r\n"
           "国服延迟到每周五早上8点更新\r\n"
           "有时候版本更新时会更新技能参数\r\n"
           "或者添加修改某些参数地址\r\n"
           "如果在国服没更新的情况下更新了插件就会造成\r\n"
           "闪退, 白屏, 报错, 卡屏等等一些不可预知的后果！\r\n"
           "所以周三周四不要更新插件\r\n";
}

const std::array<HelpLink, 8>& helpLinks() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The count 8 is also in the return type, so a link added here means changing both.
    static const std::array<HelpLink, 8> kLinks = {{
        {"前往ARCDPS作者网站", build::kUrlArcdps},
        {"前往配装板作者网站", build::kUrlBuildpad},
        {"前往治疗统计作者网站", build::kUrlHealingStats},
        {"前往团队机制作者网站", build::kUrlMechanics},
        {"前往团队增益作者网站", build::kUrlBoonTable},
        {"前往SCT流动输出作者网站", build::kUrlSct},
        {"前往d912pxy作者网站", build::kUrlD912pxy},
        {"前往Reshade官方网站", build::kUrlReshade},
    }};
    return kLinks;
}

}  // namespace tervalis
