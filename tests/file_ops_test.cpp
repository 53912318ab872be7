/*
 * Checks the file operations on real files in a temporary folder: making folders, deleting files
 * and trees, copying and renaming. The common thread is that they do no more than asked: existing
 * files are not replaced, links are not followed, and an empty path does not turn into the current
 * directory. Outcomes are read from the disk, from return values and, for deletions, from the
 * exact log text, so a change of wording or an extra log line fails a test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "install/file_ops.h"
#include "platform/platform.h"
#include "state/file_basics.h"
#include "support/files.h"
#include "support/log.h"
#include "support/system.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

// Googletest builds a new fixture object for each test, so neither files nor log lines carry over
// from one test to the next.
class FileOpsTest : public ::testing::Test {
  protected:
    FileOpsTest() { state.gameDir = dir.path(); }

    // Declared before state and therefore destroyed after it: the folder outlives the state whose
    // gameDir points into it.
    test::TempDir dir;
    AppState state;
};

TEST_F(FileOpsTest, CreateDirectoriesMakesEveryMissingLevel) {
    const std::string deep = dir / "\\a\\b\\c";
    createDirectories(deep);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // Levels that already exist are no obstacle, so callers need not check first.
    createDirectories(deep);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // An empty path has no level to make; the call just has to return.
    createDirectories("");
}

TEST_F(FileOpsTest, CreateDirectoriesStopsAtAFileInTheWay) {
    test::writeFile(dir / "\\a", "file");
    createDirectories(dir / "\\a\\b\\c");
    EXPECT_FALSE(platform::pathExists(dir / "\\a\\b"));
    EXPECT_EQ(test::readFile(dir / "\\a"), "file");
}

TEST_F(FileOpsTest, DeleteTreeRemovesEverythingWithOrWithoutTrailingSeparator) {
    // The tree is built anew in each pass, as the pass before has deleted it.
    for (const std::string& suffix :
         std::vector<std::string>{"", std::string(1, platform::kSeparator)}) {
        test::writeFile(dir / "\\t\\x.txt", "x");
        // The dot makes this a hidden name on Linux. A listing that left it out would leave sub
        // non-empty, and the tree could not be removed.
        test::writeFile(dir / "\\t\\sub\\.hidden", "h");
        test::writeFile(dir / "\\t\\sub\\deeper\\y.dll", "y");
        // The / is applied before the +, so the suffix is added to the finished path, giving t and
        // then t with a separator at its end.
        EXPECT_TRUE(deleteTree(state, dir / "\\t" + suffix));
        EXPECT_FALSE(platform::pathExists(dir / "\\t"));
    }
    EXPECT_EQ(test::logAfterConstruction(state), "");
}

// If an empty path became the current directory, an operation given an unset path would work on
// whatever folder the program runs in. It must yield no value, while "rel" is resolved against the
// current directory.
TEST_F(FileOpsTest, AbsolutePathsNeverComeFromAnEmptyPath) {
    const std::string current = platform::currentDirectory();
    EXPECT_EQ(platform::absolutePath(""), std::nullopt);
    EXPECT_EQ(platform::absolutePath(dir.path()), dir.path());
    EXPECT_EQ(platform::absolutePath("rel"), current + platform::kSeparator + "rel");
    EXPECT_FALSE(platform::listDirectory("").has_value());
}

TEST_F(FileOpsTest, DeleteTreeOnMissingFolderReturnsFalse) {
    EXPECT_FALSE(deleteTree(state, dir / "\\missing"));
}

// A symbolic link on Linux, a junction on Windows: removed, never followed.
TEST_F(FileOpsTest, DeleteTreeNeverFollowsFolderLinksOutOfTheTree) {
    // The same outside folder is linked twice, once inside the tree and once as the very path
    // handed to deleteTree, since the two may be handled by different steps.
    test::writeFile(dir / "\\outside\\keep.txt", "keep");
    test::writeFile(dir / "\\tree\\own.txt", "own");
    if (!test::makeFolderLink(dir / "\\outside", dir / "\\tree\\dirlink") ||
        !test::makeFolderLink(dir / "\\outside", dir / "\\toplink")) {
        GTEST_SKIP() << "this system cannot make folder links (Wine has no junctions)";
    }
    EXPECT_TRUE(deleteTree(state, dir / "\\tree"));
    EXPECT_TRUE(deleteTree(state, dir / "\\toplink"));
    EXPECT_FALSE(platform::pathExists(dir / "\\tree"));
    EXPECT_FALSE(platform::pathExists(dir / "\\toplink"));
    EXPECT_EQ(test::readFile(dir / "\\outside\\keep.txt"), "keep");
}

TEST_F(FileOpsTest, FileLinksAreNeitherFollowedNorWrittenThrough) {
    test::writeFile(dir / "\\outside.txt", "keep");
    test::writeFile(dir / "\\tree\\own.txt", "own");
    test::writeFile(dir / "\\from", "new");
    if (!test::makeFileLink(dir / "\\outside.txt", dir / "\\tree\\filelink") ||
        !test::makeFileLink(dir / "\\outside.txt", dir / "\\to")) {
        GTEST_SKIP() << "this system cannot make file links";
    }
    // The target is a link to an existing file. Writing through it would turn the content of
    // outside.txt from "keep" into "new".
    copyFile(state, dir / "\\from", dir / "\\to");
    EXPECT_TRUE(deleteTree(state, dir / "\\tree"));
    EXPECT_FALSE(platform::pathExists(dir / "\\tree"));
    EXPECT_EQ(test::readFile(dir / "\\outside.txt"), "keep");
}

TEST_F(FileOpsTest, DeleteFileLogsOnlyExistingPaths) {
    const std::string file = dir / "\\a.dll";
    const std::string folder = dir / "\\folder.dll";
    test::writeFile(file, "a");
    // The inner file keeps the folder from being empty, and the .dll ending of its name must not
    // make it pass for a file.
    test::writeFile(folder + platform::kSeparator + "inner", "i");
    deleteFile(state, dir / "\\missing.dll");
    deleteFile(state, file);
    deleteFile(state, folder);
    EXPECT_FALSE(platform::pathExists(file));
    EXPECT_TRUE(platform::pathExists(folder));
    // The log is compared whole: the missing path adds no line, the file a success and the folder
    // a failure.
    EXPECT_EQ(test::logAfterConstruction(state),
              "删除" + file + "成功\r\n删除" + folder + "失败\r\n");
}

// The name holds a line break followed by what reads like a success message. Logged as it is, it
// would look like a line of its own.
TEST_F(FileOpsTest, DeleteFileShowsTheNameOnOneLine) {
    const std::string file = dir.path() + platform::kSeparator + "a.zip\r\n安装完成!";
    std::FILE* made = std::fopen(file.c_str(), "wb");
    if (made == nullptr) {
        GTEST_SKIP() << "this system puts no line break in a file name";
    }
    std::fclose(made);
    deleteFile(state, file);
    EXPECT_FALSE(platform::pathExists(file));
    // The break inside the name appears as the four visible characters \r\n; the real one comes
    // after the result.
    EXPECT_EQ(test::logAfterConstruction(state),
              "删除" + dir.path() + platform::kSeparator + "a.zip\\r\\n安装完成!成功\r\n");
}

TEST_F(FileOpsTest, CopyAndRenameNeverReplace) {
    test::writeFile(dir / "\\from", "new");
    test::writeFile(dir / "\\to", "old");
    copyFile(state, dir / "\\from", dir / "\\to");
    EXPECT_EQ(test::readFile(dir / "\\to"), "old");
    renameFile(state, dir / "\\from", dir / "\\to");
    EXPECT_EQ(test::readFile(dir / "\\to"), "old");
    // A refused rename must leave the source in place, or its content would be lost.
    EXPECT_EQ(test::readFile(dir / "\\from"), "new");

    copyFile(state, dir / "\\from", dir / "\\copy");
    EXPECT_EQ(test::readFile(dir / "\\copy"), "new");
    renameFile(state, dir / "\\copy", dir / "\\renamed");
    EXPECT_FALSE(platform::pathExists(dir / "\\copy"));
    EXPECT_EQ(test::readFile(dir / "\\renamed"), "new");

    // With no source there is nothing to copy or rename, and no empty target may be left behind.
    copyFile(state, dir / "\\absent", dir / "\\copy2");
    renameFile(state, dir / "\\absent", dir / "\\copy2");
    EXPECT_FALSE(platform::pathExists(dir / "\\copy2"));
}

}  // namespace
}  // namespace tervalis
