/*
 * Splits a setting into the support groups worth showing and builds the closing message of an
 * install from them. supportGroups parses the build's setting on its first call and hands out the
 * same list afterwards, which installDoneText takes when its caller passes none.
 */
#include "state/support_groups.h"

#include "state/build_settings.h"

namespace tervalis {

namespace {

constexpr std::string_view kUnsetNumber = "未设置";

std::string_view trimmed(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

std::vector<std::string> supportGroupLines(std::string_view setting) {
    std::vector<std::string> lines;
    while (!setting.empty()) {
        const auto cut = setting.find(';');
        const std::string_view entry = trimmed(setting.substr(0, cut));
        // The rest after the last ";" is empty and ends the loop. An empty entry, as in
        // "a:1;;b:2", has no number and is dropped below.
        setting = cut == std::string_view::npos ? std::string_view() : setting.substr(cut + 1);
        const auto colon = entry.find(':');
        // An entry without a colon counts as a bare number, so "123456" gets a line of its own.
        const std::string_view number =
            trimmed(colon == std::string_view::npos ? entry : entry.substr(colon + 1));
        if (!number.empty() && number != kUnsetNumber) {
            lines.emplace_back(entry);
        }
    }
    return lines;
}

const std::vector<std::string>& supportGroups() {
    static const std::vector<std::string> kGroups = supportGroupLines(build::kSupportGroups);
    return kGroups;
}

std::string installDoneText(const std::vector<std::string>& groups) {
    std::string text = "请关闭本程序并正常启动游戏";
    if (groups.empty()) {
        return text;
    }
    text += "\r\n如有问题请前往QQ群寻求帮助\r\nQQ群:";
    for (const std::string& group : groups) {
        text += "\r\n" + group;
    }
    return text;
}

}  // namespace tervalis
