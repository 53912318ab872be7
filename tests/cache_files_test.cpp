#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/cache_files.h"

namespace tervalis {
namespace {

// Windows opens the tool's own file for every one of these names: letter case
// is ignored, trailing dots and blanks are dropped, and a short name stands for
// its long one.
TEST(CacheFiles, NamesWindowsTakesForTheToolsOwnFilesAreReserved) {
    const std::vector<std::string> reserved = {
        "install.ini",  "data.txt",     "install.lock", "install.ini.tmp", "INSTALL.INI",
        "Data.Txt",     "data.txt.",    "data.txt . .", "INSTALL.LOCK  ",  "INSTAL~1.INI",
        "instal~2.ini", "INSTA~10.INI", "INST~1.INI",   "INSTAL~1.LOC",    "INSTAL~1.TMP",
        "DATA~1.TXT",   "DATA~1.TXT. ", "IN1A2B~1.INI", "D0F3E~1.TXT",     "DA12AB~3.TXT",
    };
    for (const std::string& name : reserved) {
        EXPECT_TRUE(isReservedCacheName(name)) << name;
    }
}

TEST(CacheFiles, PackageNamesBesideThemAreNot) {
    const std::vector<std::string> taken = {
        "peizi.zip",    "arcdps.zip",    "install.zip",  "data.txt.zip",   " data.txt",
        "xdata.txt",    "data.tx",       "install.in",   "install.inix",   "INSTAL~1.ZIP",
        "INSTAL~.INI",  "INSTAL~A.INI",  "INSTAL1.INI",  "INSTAL~1",       "DATA~1.TX",
        "INSTXL~1.INI", "INSTALL~1.INI", "IN1A2G~1.INI", "DATA~1.TXT.ZIP", "~1.INI",
        "安装.ini",
    };
    for (const std::string& name : taken) {
        EXPECT_FALSE(isReservedCacheName(name)) << name;
    }
}

TEST(CacheFiles, EveryOwnFileLiesInTheCacheFolderAndIsReserved) {
    AppState state;
    state.gameDir = "game";
    for (const char* name : kCacheOwnNames) {
        EXPECT_TRUE(isReservedCacheName(name)) << name;
        EXPECT_EQ(cacheFilePath(state, name),
                  gamePath(state, std::string("\\Installcache\\") + name));
    }
}

}  // namespace
}  // namespace tervalis
