#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "install/dry_run.h"
#include "install/file_ops.h"
#include "install/zip_extract.h"
#include "platform/platform.h"
#include "shell/actions.h"
#include "state/folder_guard.h"
#include "support/files.h"
#include "support/recorders.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace tervalis {
namespace {

// Wine cannot make junctions, but it shows a link made on the host as a reparse
// point; scripts/test leaves one (tree\link -> outside) for this test.
TEST(Win32System, DeleteTreeLeavesTheTargetOfAHostLinkAlone) {
    const char* fixture = std::getenv("TERVALIS_HOST_LINK_FIXTURE");
    if (fixture == nullptr) {
        GTEST_SKIP() << "needs the host link that scripts/test makes for the run under Wine";
    }
    const std::string root = fixture;
    AppState state;
    EXPECT_TRUE(platform::isLink(root + "\\tree\\link"));
    EXPECT_TRUE(deleteTree(state, root + "\\tree"));
    EXPECT_FALSE(platform::pathExists(root + "\\tree\\own.txt"));
    EXPECT_EQ(test::readFile(root + "\\outside\\keep.txt"), "keep");
}

// Wine resolves a host link to a folder (game\addons -> ..\away, game\bin64 ->
// real-bin64) through the handle's final path as Windows does a junction; the
// folder guard and the extraction both go by it. A host link to a file Wine
// does not show at all, and it makes no junctions, so the other cases are
// tried on Linux only.
TEST(Win32System, FolderGuardSeesWhereHostLinksLead) {
    const char* fixture = std::getenv("TERVALIS_HOST_LINK_FIXTURE");
    if (fixture == nullptr) {
        GTEST_SKIP() << "needs the host links that scripts/test makes for the run under Wine";
    }
    const std::string root = fixture;
    test::DialogRecorder dialogs;
    AppState state;
    state.gameDir = root + "\\game";
    EXPECT_EQ(platform::realPath(state.gameDir + "\\bin64"),
              platform::realPath(state.gameDir + "\\real-bin64"));
    EXPECT_EQ(outsideLinkOn(state, "\\bin64\\SweetFX"), std::nullopt);
    EXPECT_EQ(outsideLinkOn(state, "\\addons\\ReShade64"), "\\addons");
    LockRefusal refusal = LockRefusal::InUse;
    EXPECT_FALSE(startUninstall(state, {}, &refusal));
    EXPECT_EQ(refusal, LockRefusal::OutsideLink);
    EXPECT_EQ(test::readFile(root + "\\away\\ReShade64\\DefaultPreset.ini"), "preset");

    // An extraction into the game folder follows the inside link, not the other.
    test::TempDir packages;
    const std::string archive = packages / "\\p.zip";
    test::writeZip(archive, {{"bin64/d3d9.dll", "inside"}});
    EXPECT_TRUE(extractZip(state, archive, state.gameDir));
    EXPECT_EQ(test::readFile(state.gameDir + "\\real-bin64\\d3d9.dll"), "inside");
    test::writeZip(archive, {{"addons/ReShade64/DefaultPreset.ini", "payload"}});
    EXPECT_FALSE(extractZip(state, archive, state.gameDir));
    EXPECT_EQ(test::readFile(root + "\\away\\ReShade64\\DefaultPreset.ini"), "preset");
}

// A file the tool keeps is read only where it really lies in the game folder:
// through the host link that leads out (game\addons -> ..\away) it is refused,
// through the one inside (game\bin64 -> real-bin64) it is read.
TEST(Win32System, APlainFileIsReadOnlyWhereItReallyLiesInTheFolder) {
    const char* fixture = std::getenv("TERVALIS_HOST_LINK_FIXTURE");
    if (fixture == nullptr) {
        GTEST_SKIP() << "needs the host links that scripts/test makes for the run under Wine";
    }
    const std::string game = std::string(fixture) + "\\game";
    const platform::PlainFile out =
        platform::openPlainFile(game + "\\addons\\ReShade64\\DefaultPreset.ini", game);
    EXPECT_EQ(out.stream, nullptr);
    EXPECT_EQ(out.fault, platform::PlainFileFault::Outside);
    test::writeFile(game + "\\real-bin64\\record.txt", "inside");
    platform::PlainFileFault fault{};
    EXPECT_EQ(platform::readPlainFile(game + "\\bin64\\record.txt", game, 100, fault), "inside");
    platform::removeFile(game + "\\real-bin64\\record.txt");
}

// The dry run reads a host link inside the game folder (game\bin64 ->
// real-bin64) as the folder it leads to, and one that leads out (game\addons)
// as a link nothing goes through: what an extraction writes through the first
// is named where it lands, as the extraction then writes it.
TEST(Win32System, DryRunNamesWhatGoesThroughAHostLinkWhereItLands) {
    const char* fixture = std::getenv("TERVALIS_HOST_LINK_FIXTURE");
    if (fixture == nullptr) {
        GTEST_SKIP() << "needs the host links that scripts/test makes for the run under Wine";
    }
    AppState state;
    state.gameDir = std::string(fixture) + "\\game";
    const FolderImage image = readFolderImage(state.gameDir);
    EXPECT_EQ(image.links, (std::map<std::string, std::string>{{"\\bin64", "\\real-bin64"}}));
    EXPECT_EQ(image.strayLinks, (std::map<std::string, bool>{{"\\addons", false}}));
    InstallPlan plan;
    plan.steps = {ExtractStep{kArcdps, "", "", ""}};
    PackageEntries entries;
    entries[kArcdps] = {"bin64\\through-the-link.dll"};
    const std::vector<PathChange> changes = plannedChanges(state.gameDir, plan, entries, {}, false);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, PathChange::Kind::Create);
    EXPECT_EQ(changes[0].path, "\\real-bin64\\through-the-link.dll");
    test::TempDir packages;
    test::writeZip(packages / "\\p.zip", {{"bin64/through-the-link.dll", "through"}});
    EXPECT_TRUE(extractZip(state, packages / "\\p.zip", state.gameDir));
    EXPECT_EQ(test::readFile(state.gameDir + "\\real-bin64\\through-the-link.dll"), "through");
    platform::removeFile(state.gameDir + "\\real-bin64\\through-the-link.dll");
}

// The folder's access list is asked, not its read-only attribute, which
// Windows sets on folders for other reasons.
TEST(Win32System, AFolderOfOursMayBeWrittenInWhateverItsAttribute) {
    test::TempDir dir;
    EXPECT_TRUE(platform::mayCreateFilesIn(dir.path()));
    ASSERT_TRUE(platform::setFileAttributes(dir.path(), platform::kReadOnly));
    EXPECT_TRUE(platform::mayCreateFilesIn(dir.path()));
    platform::setFileAttributes(dir.path(), 0);
}

TEST(Win32System, RealPathsCompareWithoutLetterCase) {
    EXPECT_TRUE(platform::isSameOrBeneath("C:\\Games\\GW2\\bin64", "c:\\games\\gw2"));
    EXPECT_TRUE(platform::isSameOrBeneath("C:\\Games\\GW2", "C:\\Games\\GW2"));
    EXPECT_TRUE(platform::isSameOrBeneath("D:\\addons", "D:\\"));
    EXPECT_FALSE(platform::isSameOrBeneath("C:\\Games\\GW2-other", "C:\\Games\\GW2"));
    EXPECT_FALSE(platform::isSameOrBeneath("C:\\Games", "C:\\Games\\GW2"));
}

// A package held for its extraction keeps its name and its bytes: another
// program can neither write it, nor rename a file over it, nor delete it, while
// the extraction's own readers still open it.
TEST(Win32System, HeldFileCannotBeReplacedButCanBeRead) {
    test::TempDir dir;
    const std::string package = dir / "\\package.zip";
    const std::string other = dir / "\\other.zip";
    test::writeFile(package, "verified");
    test::writeFile(other, "forged!!");
    std::FILE* held = platform::openHeldForReading(package);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(platform::renameReplace(other, package));
    EXPECT_FALSE(platform::removeFile(package));
    EXPECT_EQ(std::fopen(package.c_str(), "r+b"), nullptr);
    EXPECT_EQ(test::readFile(package), "verified");
    std::fclose(held);
    EXPECT_TRUE(platform::renameReplace(other, package));
    EXPECT_EQ(test::readFile(package), "forged!!");
}

}  // namespace
}  // namespace tervalis
