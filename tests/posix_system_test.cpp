#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include "install/plan_executor.h"
#include "platform/pe_version.h"
#include "platform/platform.h"
#include "shell/doctor_report.h"
#include "shell/log_keeping.h"
#include "shell/startup_checks.h"
#include "state/file_basics.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/log.h"
#include "support/pe_builder.h"
#include "support/recorders.h"
#include "support/system.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

// WINEPREFIX as a test sets it, or unset; the runner's own value comes back after.
class WinePrefixVariable {
  public:
    explicit WinePrefixVariable(const std::optional<std::string>& value) {
        if (const char* old = std::getenv("WINEPREFIX")) {
            old_ = old;
        }
        set(value);
    }
    ~WinePrefixVariable() { set(old_); }
    WinePrefixVariable(const WinePrefixVariable&) = delete;
    WinePrefixVariable& operator=(const WinePrefixVariable&) = delete;

  private:
    static void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv("WINEPREFIX", value->c_str(), 1);
        } else {
            ::unsetenv("WINEPREFIX");
        }
    }
    std::optional<std::string> old_;
};

// The places players keep the game: a prefix of their own (Lutris, plain
// Wine), Steam's Proton, and a copy outside any prefix.
TEST(PosixSystem, SystemPathsMapIntoThePrefixTheGameRunsIn) {
    test::TempDir home;
    for (const char* prefix : {"\\.wine", "\\named", "\\Steam\\steamapps\\compatdata\\1284210\\pfx",
                               "\\Library\\steamapps\\compatdata\\1284210\\pfx"}) {
        createDirectories(home / (std::string(prefix) + "\\drive_c"));
    }
    createDirectories(home / "\\not-a-prefix");
    struct Case {
        std::string game;
        std::optional<std::string> winePrefix;
        std::optional<std::string> dll;
    };
    const std::vector<Case> cases = {
        {"\\.wine\\drive_c\\Games\\GW2", std::nullopt,
         "\\.wine\\drive_c\\windows\\syswow64\\vcomp140.dll"},
        {"\\Steam\\steamapps\\common\\Guild Wars 2", std::nullopt,
         "\\Steam\\steamapps\\compatdata\\1284210\\pfx\\drive_c\\windows\\syswow64\\vcomp140.dll"},
        // The game in a second Steam library has its prefix in that library.
        {"\\Library\\steamapps\\common\\Guild Wars 2", std::nullopt,
         "\\Library\\steamapps\\compatdata\\1284210\\pfx\\drive_c\\windows\\syswow64\\vcomp140."
         "dll"},
        {"\\Games\\GW2", std::nullopt, std::nullopt},
        // A library without the game's prefix (never started through Steam).
        {"\\Other\\steamapps\\common\\Guild Wars 2", std::nullopt, std::nullopt},
        {"\\Games\\GW2", home / "\\named", "\\named\\drive_c\\windows\\syswow64\\vcomp140.dll"},
        {"\\.wine\\drive_c\\Games\\GW2", home / "\\named",
         "\\named\\drive_c\\windows\\syswow64\\vcomp140.dll"},
        {"\\Games\\GW2", home / "\\not-a-prefix", std::nullopt},
        {"\\.wine\\drive_c\\Games\\GW2", home / "\\not-a-prefix",
         "\\.wine\\drive_c\\windows\\syswow64\\vcomp140.dll"},
    };
    for (const Case& c : cases) {
        WinePrefixVariable variable(c.winePrefix);
        const auto path =
            platform::systemFilePath(home / c.game, "C:\\Windows\\SysWOW64\\vcomp140.dll");
        EXPECT_EQ(path, c.dll ? std::optional<std::string>(home / *c.dll) : std::nullopt)
            << c.game << " with WINEPREFIX " << c.winePrefix.value_or("unset");
    }
}

TEST(PosixSystem, RuntimeIsJudgedInThePrefixTheGameRunsIn) {
    struct Case {
        std::string game;
        std::map<std::string, std::string> dlls;  // path under the folder -> product version
        bool tooOld;
        std::size_t versionLines;
    };
    const std::string wineGame = "\\prefix\\drive_c\\Games\\Guild Wars 2";
    const std::string steamGame = "\\steamapps\\common\\Guild Wars 2";
    const std::string steamSystem = "\\steamapps\\compatdata\\1284210\\pfx\\drive_c\\windows";
    const std::vector<Case> cases = {
        {wineGame, {}, true, 6},
        {wineGame,
         {{"\\prefix\\drive_c\\windows\\system32\\vcruntime140.dll", "14.29.30133.0"}},
         false,
         3},
        {wineGame,
         {{"\\prefix\\drive_c\\windows\\system32\\vcomp140.dll", "15.0.0.0"},
          {"\\prefix\\drive_c\\windows\\syswow64\\vcamp140.dll", "14.27.29110.0"}},
         false,
         5},
        {wineGame,
         {{"\\prefix\\drive_c\\windows\\syswow64\\vcruntime140.dll", "14.26.1.0"}},
         true,
         6},
        {steamGame, {{steamSystem + "\\system32\\vcruntime140.dll", "14.38.33135.0"}}, false, 3},
        // An old runtime in Proton's prefix is as old as anywhere else.
        {steamGame, {{steamSystem + "\\system32\\vcruntime140.dll", "14.0.24215.1"}}, true, 6},
    };
    WinePrefixVariable unset(std::nullopt);
    for (const Case& c : cases) {
        test::TempDir root;
        createDirectories(root / c.game);
        for (const auto& [relative, version] : c.dlls) {
            test::writeFile(root / relative, test::peWithProductVersion(version));
        }
        test::DialogRecorder dialogs;
        AppState state;
        state.gameDir = root / c.game;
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

// A copy of the game outside any prefix: there is no Windows to look into.
TEST(PosixSystem, WithoutAPrefixTheRuntimeCheckDoesNotApply) {
    WinePrefixVariable unset(std::nullopt);
    test::TempDir root;
    test::DialogRecorder dialogs;
    AppState state;
    state.gameDir = root / "\\Games\\Guild Wars 2";
    checkVcRuntime(state);
    warnIfVcRuntimeTooOld(state);
    EXPECT_FALSE(state.vcRuntimeTooOld);
    EXPECT_EQ(test::logAfterConstruction(state), "未找到游戏的Wine前缀,不检查VC++版本\r\n");
    EXPECT_TRUE(dialogs.dialogs().empty());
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

// A player's file may be a link to a device or a pipe by a DLL's name: reading
// it would never end, or wait for a writer for ever. Only regular files are
// read, through links as well, and within the size asked for; a pipe by a
// package's name is not written either.
TEST(PosixSystem, OpensOnlyRegularFiles) {
    test::TempDir dir;
    const std::string file = dir / "\\file.dll";
    test::writeFile(file, "MZ bytes");
    const std::string fifo = dir / "\\fifo.dll";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const std::string socketPath = dir / "\\socket.dll";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    createDirectories(dir / "\\folder.dll");
    struct Case {
        std::string name;
        std::string target;
        bool throughLink;
        std::optional<std::string> read;
    };
    const std::vector<Case> cases = {
        {"file", file, false, "MZ bytes"},
        {"link to the file", file, true, "MZ bytes"},
        {"FIFO", fifo, false, std::nullopt},
        {"link to a FIFO", fifo, true, std::nullopt},
        {"socket", socketPath, false, std::nullopt},
        {"link to /dev/zero", "/dev/zero", true, std::nullopt},
        {"link to /dev/urandom", "/dev/urandom", true, std::nullopt},
        {"link to /dev/null", "/dev/null", true, std::nullopt},
        {"link to a folder", dir / "\\folder.dll", true, std::nullopt},
    };
    int links = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.target;
        if (c.throughLink) {
            path = dir / ("\\link" + std::to_string(links++) + ".dll");
            ASSERT_TRUE(test::makeFileLink(c.target, path));
        }
        EXPECT_EQ(platform::readWholeFile(path, 1 << 20), c.read);
        EXPECT_EQ(platform::productVersion(path), "");
        std::FILE* stream = platform::openForReading(path);
        EXPECT_EQ(stream != nullptr, c.read.has_value());
        if (stream != nullptr) {
            std::fclose(stream);
        }
    }
    platform::ReadFailure failure{};
    EXPECT_EQ(platform::readWholeFile(file, 7, failure), std::nullopt);
    EXPECT_EQ(failure, platform::ReadFailure::TooLarge);
    EXPECT_EQ(platform::openForReplace(fifo), nullptr);
    std::FILE* replaced = platform::openForReplace(file);
    ASSERT_NE(replaced, nullptr);
    std::fputs("new", replaced);
    std::fclose(replaced);
    EXPECT_EQ(test::readFile(file), "new");
    ::close(listener);
}

// DLLs by the names the game loads, and the files the tool keeps, may be links
// to devices or pipes: the report looks at them without waiting for ever.
TEST(PosixSystem, DoctorNeverWaitsOnDevicesOrPipes) {
    test::GameFixture game;
    createDirectories(game.path("\\bin64"));
    ASSERT_TRUE(test::makeFileLink("/dev/zero", game.path("\\bin64\\d3d9.dll")));
    ASSERT_TRUE(test::makeFileLink("/dev/urandom", game.path("\\bin64\\d3d11.dll")));
    ASSERT_EQ(::mkfifo(game.path("\\d3d11.dll").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo(game.path("\\Installcache\\install.ini").c_str(), 0666), 0);
    ASSERT_TRUE(test::makeFileLink("/dev/zero", game.path("\\Installcache\\data.txt")));
    DoctorOptions options;
    options.judgeRuntime = false;
    const DoctorReport found = buildDoctorReport(game.dir.path(), options);
    EXPECT_TRUE(found.inspected);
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
    if (!runLikeANetworkFileSystem(
            true, [&] { result = installPlugins(game.run(), *game.state.release()); })) {
        GTEST_SKIP() << "this kernel cannot filter system calls";
    }
    EXPECT_EQ(game.read("\\addons\\arcdps\\gw2addon_arcdps.dll"), "arcdps");
    EXPECT_EQ(result.failedCount(), 0);
}

// A game folder of another user, its cache folder there: the box shows all the
// same, since nothing can be installed. Asked as the user nobody, in a child.
TEST(StartupChecks, GameFolderOfAnotherUserIsNamedInABox) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) {
        GTEST_SKIP() << "this needs root and the user nobody";
    }
    test::TempDir dir;
    AppState state;
    state.gameDir = dir.path();
    createDirectories(gamePath(state, "\\Installcache"));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        test::DialogRecorder dialogs;
        const bool asOther = ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
        const bool warned = asOther && warnIfGameFolderNotWritable(state) &&
                            dialogs.dialogs().size() == 1 &&
                            dialogs.dialogs()[0].caption == "游戏目录无法写入!";
        ::_exit(warned ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    test::DialogRecorder dialogs;
    EXPECT_FALSE(warnIfGameFolderNotWritable(state)) << "its owner may write in it";
}

// A pipe where the log file goes would hold the window at its start, and a
// second name of the file may lie outside the game folder: neither is opened.
TEST(PosixSystem, APipeOrAHardLinkInPlaceOfTheLogFileIsLeftAlone) {
    test::GameFixture game;
    const std::string log = game.path("\\Installcache\\tervalis.log");
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    EXPECT_FALSE(keepLogFile(game.state, ""));
    ::unlink(log.c_str());
    test::TempDir outside;
    test::writeFile(outside / "\\elsewhere.txt", "");
    ASSERT_EQ(::link((outside / "\\elsewhere.txt").c_str(), log.c_str()), 0);
    EXPECT_FALSE(keepLogFile(game.state, ""));
    EXPECT_EQ(test::readFile(outside / "\\elsewhere.txt"), "");
}

}  // namespace
}  // namespace tervalis
