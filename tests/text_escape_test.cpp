/*
 * Tries the two functions that deal with unprintable text. escapeForDisplay must write out control
 * characters and bytes that are not valid UTF-8 and leave other text alone; hasControlCharacter
 * answers for control characters only.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/text_escape.h"

namespace tervalis {
namespace {

TEST(TextEscape, ControlCharactersAndBrokenUtf8AreWrittenOut) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // A backslash already in the text is not doubled, so paths stay readable; the price is that
    // the shown form cannot be turned back into the original with certainty.
    const std::vector<Case> cases = {
        {"", ""},
        {"arcdps.zip", "arcdps.zip"},
        {"C:\\Games\\Guild Wars 2\\Installcache\\插件包.zip",
         "C:\\Games\\Guild Wars 2\\Installcache\\插件包.zip"},
        {"\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xC2\xA0",
         "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xC2\xA0"},
        {"a\r\n安装完成!", "a\\r\\n安装完成!"},
        {"a\tb", "a\\tb"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
        // C1 controls (U+0085, U+009B) by their UTF-8 bytes.
        {"\xC2\x85\xC2\x9B", "\\xc2\\x85\\xc2\\x9b"},
        // A lone byte, a cut sequence, an overlong slash, a surrogate, past
        // U+10FFFF, and Chinese text in GBK rather than UTF-8.
        {"\xFF", "\\xff"},
        {"\xE4\xB8\n", "\\xe4\\xb8\\n"},
        {"\xC0\xAF", "\\xc0\\xaf"},
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"\xD6\xD0\xCE\xC4.zip", "\\xd6\\xd0\\xce\\xc4.zip"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapeForDisplay(c.text), c.shown) << c.shown;
    }
}

TEST(TextEscape, ControlCharactersAreFoundAnywhere) {
    for (const std::string& text :
         {std::string("\r"), std::string("name\n"), std::string("x\0", 2), std::string("\x7f"),
          std::string("\xC2\x85"), std::string("\xFF\x0A")}) {
        EXPECT_TRUE(hasControlCharacter(text)) << escapeForDisplay(text);
    }
    // U+00A0 comes right after the last C1 control, U+009F, and must not count as one. A lone 0xFF
    // is broken UTF-8 but no control character, yet above it does not hide the line feed behind
    // it.
    for (const std::string& text :
         {std::string(), std::string("plain.zip"), std::string("插件包.zip"),
          std::string("\xC2\xA0"), std::string("\xFF"), std::string("a~1 .b")}) {
        EXPECT_FALSE(hasControlCharacter(text)) << escapeForDisplay(text);
    }
}

}  // namespace
}  // namespace tervalis
