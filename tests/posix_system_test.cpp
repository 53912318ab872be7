#include <gtest/gtest.h>

#include <map>

#include "platform/platform.h"
#include "shell/startup_checks.h"
#include "support/files.h"
#include "support/log.h"
#include "support/pe_builder.h"
#include "support/recorders.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

TEST(PosixSystem, SystemPathsMapIntoTheGamesWinePrefix) {
    EXPECT_EQ(platform::systemFilePath("/home/p/.wine/drive_c/Games/GW2",
                                       "C:\\Windows\\SysWOW64\\vcomp140.dll"),
              "/home/p/.wine/drive_c/windows/syswow64/vcomp140.dll");
    EXPECT_EQ(platform::systemFilePath("/home/p/Games/GW2", "C:\\Windows\\System32\\vcomp140.dll"),
              "C:\\Windows\\System32\\vcomp140.dll");
}

TEST(PosixSystem, RuntimeIsFoundInTheWinePrefixOfTheGame) {
    struct Case {
        std::map<std::string, std::string> dlls;  // prefix-relative path -> product version
        bool tooOld;
        std::size_t versionLines;
    };
    const std::vector<Case> cases = {
        {{}, true, 6},
        {{{"\\drive_c\\windows\\system32\\vcruntime140.dll", "14.29.30133.0"}}, false, 3},
        {{{"\\drive_c\\windows\\system32\\vcomp140.dll", "15.0.0.0"},
          {"\\drive_c\\windows\\syswow64\\vcamp140.dll", "14.27.29110.0"}},
         false,
         5},
        {{{"\\drive_c\\windows\\syswow64\\vcruntime140.dll", "14.26.1.0"}}, true, 6},
    };
    for (const Case& c : cases) {
        test::TempDir prefix;
        for (const auto& [relative, version] : c.dlls) {
            test::writeFile(prefix / relative, test::peWithProductVersion(version));
        }
        test::DialogRecorder dialogs;
        AppState state;
        state.gameDir = prefix / "\\drive_c\\Games\\Guild Wars 2";
        checkVcRuntime(state);
        EXPECT_EQ(state.vcRuntimeTooOld, c.tooOld);
        const std::string log = test::logAfterConstruction(state);
        EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')),
                  c.versionLines + 1);
        EXPECT_NE(log.find(c.tooOld ? "VC++版本不合格!请安装v14.27以上vc++2015-2019或vc++2015-2022!"
                                    : "VC++版本合格"),
                  std::string::npos);
        warnIfVcRuntimeTooOld(state);
        EXPECT_EQ(dialogs.dialogs().size(), c.tooOld ? 1u : 0u);
    }
}

}  // namespace
}  // namespace tervalis
