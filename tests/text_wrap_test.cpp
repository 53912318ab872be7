#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/text_wrap.h"

namespace tervalis {
namespace {

// One unit per ASCII byte, two per other character, as a Chinese glyph is
// wide; a line end's "\r" is drawn as nothing.
float units(const std::string& text) {
    float width = 0.0f;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        width += c == '\r' ? 0.0f : byte < 0x80 ? 1.0f : (byte & 0xC0) == 0xC0 ? 2.0f : 0.0f;
    }
    return width;
}

std::string withoutBreaks(std::string text) {
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == ' '; }),
        text.end());
    return text;
}

// Text is broken only where no name is cut: at a blank, after a path
// separator, between Chinese characters; a name wider than the line stays
// whole, and no line starts with a closing mark or ends with an opening one.
TEST(TextWrap, BreaksBetweenNamesAndCharacters) {
    struct Case {
        std::string text;
        float width;
        std::string wrapped;
    };
    const std::vector<Case> cases = {
        {"\\addons\\arcdps\\d3d9_arcdps_MountTool.dll: 缺失", 20,
         "\\addons\\arcdps\\\nd3d9_arcdps_MountTool.dll:\n缺失"},
        {"a b c d e f", 5, "a b c\nd e f"},
        {"  - abc def", 8, "  - abc\n    def"},
        {"已勾选但未安装", 4, "已勾\n选但\n未安\n装"},
        {"已勾选但未安装", 6, "已勾选\n但未安\n装"},
        {"不是安装包peizi.zip中的文件", 12, "不是安装包\npeizi.zip中\n的文件"},
        {"gw2addon_arcdps.dll", 4, "gw2addon_arcdps.dll"},
        {"请谨慎操作!删除后", 10, "请谨慎操\n作!删除后"},
        {"文件，已保留", 4, "文\n件，\n已保\n留"},
        {"缺失(来自arcdps)", 5, "缺失\n(来自\narcdps)"},
        {"已安\r\n装", 1, "已\n安\r\n装"},
        {"文件名后加 .tervalis-kept-日期", 20, "文件名后加\n.tervalis-kept-日期"},
        {"short\n\nlines stay", 40, "short\n\nlines stay"},
        {"", 10, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrapToWidth(c.text, c.width, units), c.wrapped) << c.text << " in " << c.width;
    }
}

// The names Dear ImGui's own wrapping cut ("arcdps./ini", "d3d11./dll",
// "即d/ata.txt") stay whole at every width, and nothing but line breaks is added.
TEST(TextWrap, NeverCutsANameAtAnyWidth) {
    struct Case {
        std::string text;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"关闭游戏删除addons/arcdps/arcdps.ini后重启游戏即可", "arcdps.ini"},
        {"将把插件加载文件(d3d9.dll、dxgi.dll、d3d11.dll)移到Installcache\\switched-off",
         "d3d11.dll"},
        {"在Installcache目录下新建名为data的文本文档(即data.txt),打开它粘贴你复制的内容",
         "data.txt"},
    };
    for (const Case& c : cases) {
        for (float width = 1; width <= units(c.text); ++width) {
            const std::string wrapped = wrapToWidth(c.text, width, units);
            EXPECT_NE(wrapped.find(c.name), std::string::npos) << wrapped;
            EXPECT_EQ(withoutBreaks(wrapped), withoutBreaks(c.text));
        }
    }
}

// A wrapped text is kept while the text and the width stay as they were.
TEST(TextWrap, WrappedTextIsKeptUntilTextOrWidthChanges) {
    int measured = 0;
    const TextMeasure counting = [&measured](const std::string& text) {
        ++measured;
        return units(text);
    };
    WrappedText wrapped;
    EXPECT_EQ(wrapped.at("a b", 1, counting), "a\nb");
    const int once = measured;
    EXPECT_EQ(wrapped.at("a b", 1, counting), "a\nb");
    EXPECT_EQ(measured, once);
    EXPECT_EQ(wrapped.at("a b", 3, counting), "a b");
    EXPECT_EQ(wrapped.at("c d", 3, counting), "c d");
    EXPECT_GT(measured, once);
}

}  // namespace
}  // namespace tervalis
