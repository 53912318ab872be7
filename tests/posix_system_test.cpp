#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <map>
#include <thread>

#include "install/install_pipeline.h"
#include "platform/pe_version.h"
#include "platform/platform.h"
#include "shell/startup_checks.h"
#include "state/file_basics.h"
#include "support/files.h"
#include "support/game_fixture.h"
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

// Found by fuzzing: a header that claims 65535 sections made the reader build a
// table of them for a 1 KiB file. And a folder by a DLL's name is no error.
TEST(PosixSystem, PeReaderStaysInsideTheFile) {
    std::string image = test::peWithProductVersion("14.29.30133.0");
    image[0x46] = '\xff';
    image[0x47] = '\xff';
    EXPECT_EQ(platform::readPeProductVersion(image), "14.29.30133.0");
    test::TempDir dir;
    createDirectories(dir / "\\vcruntime140.dll");
    EXPECT_EQ(platform::productVersion(dir / "\\vcruntime140.dll"), "");
}

// Runs `body` on a thread of its own whose kernel answers renameat2 with
// EINVAL, as NFS and FUSE mounts do for RENAME_NOREPLACE, and, when asked,
// refuses hard links as well. False when the kernel cannot filter calls.
bool runLikeANetworkFileSystem(bool noHardLinks, const std::function<void()>& body) {
    constexpr std::uint32_t kRefuseRename = SECCOMP_RET_ERRNO | EINVAL;
    const std::uint32_t refuseLink = noHardLinks ? SECCOMP_RET_ERRNO | EPERM : SECCOMP_RET_ALLOW;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kRefuseRename),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_link, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refuseLink),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    bool filtered = false;
    // The filter binds the calling thread only, and ends with it.
    std::thread([&] {
        filtered = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                   ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
        if (filtered) {
            body();
        }
    }).join();
    return filtered;
}

TEST(PosixSystem, RenamesNeverReplaceOnFileSystemsWithoutNoReplace) {
    for (const bool noHardLinks : {false, true}) {
        SCOPED_TRACE(noHardLinks ? "no hard links either" : "hard links");
        test::TempDir dir;
        test::writeFile(dir / "\\from", "new");
        test::writeFile(dir / "\\to", "old");
        test::writeFile(dir / "\\folder\\inner", "i");
        bool renamed = false;
        bool replaced = true;
        bool movedFolder = false;
        const bool filtered = runLikeANetworkFileSystem(noHardLinks, [&] {
            replaced = platform::renameNoReplace(dir / "\\from", dir / "\\to");
            renamed = platform::renameNoReplace(dir / "\\from", dir / "\\moved");
            movedFolder = platform::renameNoReplace(dir / "\\folder", dir / "\\folder2");
        });
        if (!filtered) {
            GTEST_SKIP() << "this kernel cannot filter system calls";
        }
        EXPECT_FALSE(replaced);
        EXPECT_EQ(test::readFile(dir / "\\to"), "old");
        EXPECT_TRUE(renamed);
        EXPECT_FALSE(platform::pathExists(dir / "\\from"));
        EXPECT_EQ(test::readFile(dir / "\\moved"), "new");
        EXPECT_TRUE(movedFolder);
        EXPECT_EQ(test::readFile(dir / "\\folder2\\inner"), "i");
    }
}

// arcdps's DLL takes its loader name by a rename: on such a file system the
// item failed on every run.
TEST(PosixSystem, InstallRenamesWorkOnFileSystemsWithoutNoReplace) {
    test::GameFixture game;
    game.addStandardPackages();
    game.select({kArcdps});
    InstallResult result;
    if (!runLikeANetworkFileSystem(true, [&] { result = installPlugins(game.state); })) {
        GTEST_SKIP() << "this kernel cannot filter system calls";
    }
    EXPECT_EQ(game.read("\\addons\\arcdps\\gw2addon_arcdps.dll"), "arcdps");
    EXPECT_EQ(result.failedCount(), 0);
}

}  // namespace
}  // namespace tervalis
