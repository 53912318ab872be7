/*
 * Tables for the two steps from a name in an archive to a path on disk. sanitizeEntryName cuts off
 * what leads out but keeps the archive's own separators; relativeOutputPath then gives the path
 * with native separators, or nullopt for a name that must not be used.
 */
#include <gtest/gtest.h>

#include "install/zip_entry_name.h"
#include "platform/platform.h"

namespace tervalis {
namespace {

TEST(ZipEntryName, SanitisingDropsEverythingThatClimbsOut) {
    // Cutting has to go on until nothing is left to cut: in C:/../D:/../x the second drive comes
    // to the front once the first is gone. A bare .. comes back unchanged and is left for
    // relativeOutputPath to refuse.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain.txt", "plain.txt"},
        {"\\abs\\x.txt", "abs\\x.txt"},
        {"/abs/x.txt", "abs/x.txt"},
        {"C:x.txt", "x.txt"},
        {"C:\\x.txt", "x.txt"},
        {"a\\..\\b.txt", "b.txt"},
        {"a/../b.txt", "b.txt"},
        {"a\\../b.txt", "b.txt"},
        {"a/..\\b.txt", "b.txt"},
        {"../c.txt", "c.txt"},
        {"..\\..\\..\\c.txt", "c.txt"},
        {"a/b/../../../etc/passwd", "etc/passwd"},
        {"//server/share/x", "server/share/x"},
        {"C:/../D:/../x", "x"},
        {"..", ".."},
        {"folder/", "folder/"},
    };
    for (const auto& [raw, expected] : cases) {
        EXPECT_EQ(sanitizeEntryName(raw), expected) << raw;
    }
}

TEST(ZipEntryName, OutputPathStaysBeneathTheRoot) {
    const std::string sep(1, platform::kSeparator);
    // An empty result means the root itself and differs from nullopt. Device names are refused in
    // any letter case, with an extension, before a blank, as a folder, and with a superscript
    // digit in UTF-8 or as a single byte. Names that merely begin like one, such as COM10 or
    // CONSOLE.dll, pass.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"abs\\x.txt", "abs" + sep + "x.txt"},
        {"a/./b//c.txt", "a" + sep + "b" + sep + "c.txt"},
        {"folder/", "folder"},
        {"./", ""},
        {"..", std::nullopt},
        {"a/..", std::nullopt},
        {"a/../..", std::nullopt},
        {"?\\C:\\Windows\\x.dll", std::nullopt},
        {"file.txt:stream", std::nullopt},
        {"bin64/d3d9.dll:$DATA", std::nullopt},
        {"CON", std::nullopt},
        {"a/nul.txt", std::nullopt},
        {"Aux.tar.gz/x", std::nullopt},
        {"prn .dll", std::nullopt},
        {"com0", std::nullopt},
        {"LPT9.ini", std::nullopt},
        {"lpt1/", std::nullopt},
        {"name.", std::nullopt},
        {"dir./x.dll", std::nullopt},
        {"name ", std::nullopt},
        {"...", std::nullopt},
        {"COM1", std::nullopt},
        {"aux.zip", std::nullopt},
        {"nul.txt.dll", std::nullopt},
        {"CON .", std::nullopt},
        {"addons/Com\xC2\xB9.dll", std::nullopt},
        {"lpt\xB3", std::nullopt},
        {"conin$/x.dll", std::nullopt},
        {"CONOUT$.txt", std::nullopt},
        {"COM\xC2\xB9\xC2\xB9", "COM\xC2\xB9\xC2\xB9"},
        {"CONIN", "CONIN"},
        {"CONSOLE.dll", "CONSOLE.dll"},
        {"COM10", "COM10"},
        {"LPT", "LPT"},
        {"nul_x/.hidden", "nul_x" + sep + ".hidden"},
        {"a b.txt", "a b.txt"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(relativeOutputPath(name), expected) << name;
    }
}

}  // namespace
}  // namespace tervalis
