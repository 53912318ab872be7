#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <tuple>
#include <utility>

#include "install/zip_extract.h"
#include "platform/platform.h"
#include "shell/player_dialogs.h"
#include "state/file_basics.h"
#include "support/files.h"
#include "support/log.h"
#include "support/recorders.h"
#include "support/system.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace tervalis {
namespace {

// The extraction in a run the shell started: a failure's box reaches the recorder.
bool extractShown(AppState& state, const std::string& archive, const std::string& target,
                  const ExtractLimits& limits = {}) {
    return extractZip(RunContext(state, nullptr, playerDialogs()), archive, target, limits);
}

// The constructor makes the target but not the Installcache folder. Cases that write an archive
// create that folder first, and the missing-archive case counts on finding nothing there.
class ZipExtractTest : public ::testing::Test {
  protected:
    ZipExtractTest() {
        state.gameDir = game.path();
        createDirectories(target);
    }

    // Must stay ahead of archive and target, whose initialisers join onto its path. Members go in
    // reverse order, so the folder is removed after the members below are gone.
    test::TempDir game;
    std::string archive = game / "\\Installcache\\p.zip";
    std::string target = game / "\\addons\\arcdps";
    test::DialogRecorder dialogs;
    AppState state;
    // An extraction joins paths: the process's current folder is never its business.
    const std::string startFolder = platform::currentDirectory();
};

TEST_F(ZipExtractTest, ExtractsFilesAndFoldersInOrder) {
    createDirectories(game / "\\Installcache");
    test::ZipEntrySpec stored{"sub/deeper/lang.ini", "ini"};
    stored.stored = true;
    // The four entries cover different ways to a result: a deflated file, a name ending in a slash
    // that makes a folder, a stored file whose parent folders have no entries of their own, and a
    // file without data that must still appear.
    test::writeZip(archive, {{"d3d9.dll", "arcdps"}, {"empty/"}, stored, {"zero.txt"}});
    EXPECT_TRUE(extractShown(state, archive, target));
    EXPECT_EQ(test::readFile(target + "/d3d9.dll"), "arcdps");
    EXPECT_TRUE(std::filesystem::is_directory(target + "/empty"));
    EXPECT_EQ(test::readFile(target + "/sub/deeper/lang.ini"), "ini");
    EXPECT_TRUE(std::filesystem::is_regular_file(target + "/zero.txt"));
    EXPECT_TRUE(dialogs.dialogs().empty());
    // Success is silent: no box and nothing added to the log.
    EXPECT_EQ(test::logAfterConstruction(state), "");
    EXPECT_EQ(platform::currentDirectory(), startFolder);
}

TEST_F(ZipExtractTest, HostileNamesLandBeneathTheTarget) {
    createDirectories(game / "\\Installcache");
    // These names are cleaned and extracted, not refused, so the call succeeds. The target is two
    // folders below the game folder: taken literally, ../c.txt would land in addons, where the
    // check further down looks for it.
    test::writeZip(archive, {{"\\abs\\x.txt", "1"},
                             {"C:x.txt", "2"},
                             {"a\\..\\b.txt", "3"},
                             {"../c.txt", "4"},
                             {"../../../../escape.txt", "5"}});
    EXPECT_TRUE(extractShown(state, archive, target));
    EXPECT_EQ(test::readFile(target + "/abs/x.txt"), "1");
    EXPECT_EQ(test::readFile(target + "/x.txt"), "2");
    EXPECT_EQ(test::readFile(target + "/b.txt"), "3");
    EXPECT_EQ(test::readFile(target + "/c.txt"), "4");
    EXPECT_EQ(test::readFile(target + "/escape.txt"), "5");
    EXPECT_FALSE(platform::pathExists(game / "\\addons\\c.txt"));
    EXPECT_FALSE(platform::pathExists(game / "\\escape.txt"));
}

TEST_F(ZipExtractTest, RefusedNameStopsWithTheEntryMessage) {
    createDirectories(game / "\\Installcache");
    // The refused name stands in the middle to show both sides of the stop: the file before it
    // stays on disk, the one after it is not tried.
    test::writeZip(archive, {{"first.txt", "1"}, {"a/..", "x"}, {"never.txt", "3"}});
    EXPECT_FALSE(extractShown(state, archive, target));
    EXPECT_TRUE(platform::pathExists(target + "/first.txt"));
    EXPECT_FALSE(platform::pathExists(target + "/never.txt"));
    ASSERT_EQ(dialogs.dialogs().size(), 1u);
    EXPECT_EQ(dialogs.dialogs()[0].caption, "解压文件失败");
    // The message gives the name as the archive has it, so a player can find the entry.
    EXPECT_EQ(dialogs.dialogs()[0].text, "a/..解压失败");
    EXPECT_EQ(test::logAfterConstruction(state), "解压a/..失败\r\n");
}

// A run asked to stop writes no further entry, and a stop is no failure to
// show or log.
TEST_F(ZipExtractTest, RunAskedToStopWritesNothingAndSaysNothing) {
    createDirectories(game / "\\Installcache");
    test::writeZip(archive, {{"first.txt", "1"}, {"second.txt", "2"}});
    StopToken stop;
    stop.request();
    const RunContext run(state, nullptr, playerDialogs(), stop);
    const auto extracted = extractArchive(run, archive, target);
    ASSERT_FALSE(extracted);
    EXPECT_EQ(extracted.error().kind, ExtractFault::Stopped);
    EXPECT_FALSE(extractZip(run, archive, target));
    EXPECT_FALSE(platform::pathExists(target + "/first.txt"));
    EXPECT_TRUE(dialogs.dialogs().empty());
    EXPECT_EQ(test::logAfterConstruction(state), "");
}

// Held to the identity of the file whose digests were checked, an archive put
// in its place since is not extracted, whichever of the reader's handles would
// read an entry (small ones are inflated by workers, large ones streamed); the
// checked file itself is.
TEST_F(ZipExtractTest, AnArchiveOtherThanTheVerifiedOneIsNotExtracted) {
    createDirectories(game / "\\Installcache");
    const std::string large(std::size_t{3} << 20, 'x');
    test::writeZip(archive, {{"small.txt", "1"}, {"large.bin", large}});
    const auto identityOf = [](const std::string& path) {
        std::FILE* file = platform::openForReading(path);
        const auto identity = platform::fileIdentity(file);
        std::fclose(file);
        return identity;
    };
    const auto checked = identityOf(archive);
    const std::string other = game / "\\Installcache\\other.zip";
    test::writeZip(other, {{"small.txt", "1"}, {"large.bin", large}});
    const RunContext run(state, nullptr, playerDialogs());
    const auto refused = extractArchive(run, archive, target, {}, identityOf(other));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ExtractFault::NotVerified);
    EXPECT_FALSE(platform::pathExists(target + "/small.txt"));
    EXPECT_TRUE(extractArchive(run, archive, target, {}, checked));
    EXPECT_EQ(test::readFile(target + "/large.bin"), large);
}

// Names from the archive, and paths that end in a manifest's name, reach the box
// and the log on one line, however they are written.
TEST_F(ZipExtractTest, OutsideNamesAreShownEscaped) {
    createDirectories(game / "\\Installcache");
    // The closing /.. gets the entry refused, which is what brings its name into the box and the
    // log. The rest holds a line break, a terminal sequence and a byte that is not UTF-8.
    test::writeZip(archive, {{"a\r\n安装完成!\x1b[2J\xff/..", "x"}});
    EXPECT_FALSE(extractShown(state, archive, target));
    const std::string missing = game / "\\Installcache\\p\n.zip";
    EXPECT_FALSE(extractShown(state, missing, target));
    // The file name is added outside operator/, which turns backslashes into the native separator
    // and would, where that is a slash, spoil the backslash of the escape.
    const std::string shown = game / "\\Installcache" + platform::kSeparator + "p\\n.zip";
    ASSERT_EQ(dialogs.dialogs().size(), 2u);
    EXPECT_EQ(dialogs.dialogs()[0].text, "a\\r\\n安装完成!\\x1b[2J\\xff/..解压失败");
    // Only the path is escaped; the line break that belongs to the message itself stays a real
    // one.
    EXPECT_EQ(dialogs.dialogs()[1].text, shown + "文件不存在!\r\n可能被你的杀软拦截或删除");
    EXPECT_EQ(test::logAfterConstruction(state),
              "解压a\\r\\n安装完成!\\x1b[2J\\xff/..失败\r\n解压失败" + shown + ",文件不存在!\r\n");
}

// Archives built to fill the disk are refused before anything is written (the
// box names the archive); entries that lie about their data, or whose names
// Windows would open as a device or trim, fail by their own name (both builds).
TEST_F(ZipExtractTest, HostileArchivesFailBeforeOrAtTheirEntry) {
    createDirectories(game / "\\Installcache");
    // A mebibyte of zeros deflates to about a kilobyte. With sixteen directory entries pointing at
    // that one stream, a tiny archive claims 16 MiB.
    const std::string zeros(std::size_t{1} << 20, '\0');
    std::vector<test::RawZipEntry> overlap = {{"bomb00.bin", zeros, true}};
    for (std::size_t i = 1; i < 16; ++i) {
        // The number is padded to two digits because an entry that shares data needs a name as
        // long as the one in the local header.
        test::RawZipEntry shared{"bomb" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                                 ".bin"};
        shared.sharesDataOf = 0;
        overlap.push_back(shared);
    }
    // Each entry may declare at most 4 GiB; enough of them pass the free space.
    std::vector<test::RawZipEntry> pastFreeSpace;
    const std::uint64_t free = platform::freeDiskSpace(target).value_or(0);
    // Adds entries until their declared total is greater than the free space. With 10 GiB free the
    // loop runs at 0, 1 and 2 times 0xfffffff0 and leaves three entries that claim about 12 GiB.
    // The value stays below all ones, which would stand for a zip64 size; unknown free space
    // counts as 0 and gives one entry.
    for (std::uint64_t declared = 0; declared <= free; declared += 0xfffffff0u) {
        test::RawZipEntry huge{"big" + std::to_string(pastFreeSpace.size()) + ".bin", "x"};
        huge.declaredSize = 0xfffffff0u;
        pastFreeSpace.push_back(huge);
    }
    test::RawZipEntry longer{"longer.txt", std::string(1000, 'a'), true};
    longer.declaredSize = 10;
    // The checksum fits the first ten bytes, the declared size. A reader that stopped there would
    // find everything in order, so the entry can be refused only for the data that goes on.
    longer.declaredCrc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(longer.data.data()), 10));
    struct Case {
        std::string name;
        std::vector<test::RawZipEntry> entries;
        std::uint64_t ceiling;
        std::string failing;  // "" for the archive itself
    };
    const std::uint64_t noCeiling = UINT64_MAX;
    // In the ceiling case both files are below 1000 bytes and only their sum, 1200, is above it.
    // The entry cases put first.txt in front, to show that extraction got as far as the bad entry.
    const std::vector<Case> cases = {
        {"entries share one compressed stream", overlap, noCeiling, ""},
        {"declared total past the ceiling",
         {{"first.txt", std::string(600, 'a')}, {"second.txt", std::string(600, 'b')}},
         1000,
         ""},
        {"declared total past the free space", pastFreeSpace, noCeiling, ""},
        {"inflates past its declared size", {{"first.txt", "1"}, longer}, noCeiling, "longer.txt"},
        {"device name", {{"first.txt", "1"}, {"addons/CON", "x"}}, noCeiling, "addons/CON"},
        {"device name with extension",
         {{"first.txt", "1"}, {"Com1.dll", "x"}},
         noCeiling,
         "Com1.dll"},
        {"trailing dot", {{"first.txt", "1"}, {"dir./x.dll", "x"}}, noCeiling, "dir./x.dll"},
        {"trailing blank", {{"first.txt", "1"}, {"blank ", "x"}}, noCeiling, "blank "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir fresh;
        const std::string root = fresh.path();
        AppState state;
        state.gameDir = game.path();
        // A new recorder for each round takes that round's box, so exactly one can be expected.
        test::DialogRecorder recorder;
        test::writeFile(archive, test::rawZip(c.entries));
        EXPECT_FALSE(extractShown(state, archive, root, {c.ceiling}));
        const std::string failing = c.failing.empty() ? archive : c.failing;
        ASSERT_EQ(recorder.dialogs().size(), 1u);
        EXPECT_EQ(recorder.dialogs()[0].text, failing + "解压失败");
        EXPECT_EQ(test::logAfterConstruction(state), "解压" + failing + "失败\r\n");
        // Only what came before the failing entry; a device name "exists" on Windows.
        const auto written = platform::listDirectory(root);
        ASSERT_TRUE(written.has_value());
        // A refusal of the whole archive must come before the first write, so even entries that
        // are fine by themselves leave nothing.
        if (c.failing.empty()) {
            EXPECT_TRUE(written->empty());
        } else {
            ASSERT_EQ(written->size(), 1u);
            EXPECT_EQ(test::readFile(root + "/first.txt"), "1");
        }
    }
}

// A thousand folders deep, two hundred files: every folder is made once.
TEST_F(ZipExtractTest, DeepEntriesAreExtracted) {
    if (platform::kSeparator == '\\') {
        GTEST_SKIP() << "Windows paths stop at 260 characters";
    }
    std::string folder;
    for (int level = 0; level < 1000; ++level) {
        // The thousand levels make a path of 2000 characters, far past the Windows limit and still
        // under the 4096 usual on Linux.
        folder += "d/";
    }
    std::vector<test::ZipEntrySpec> entries;
    for (int file = 0; file < 200; ++file) {
        entries.push_back({folder + std::to_string(file) + ".txt", std::to_string(file)});
    }
    createDirectories(game / "\\Installcache");
    test::writeZip(archive, entries);
    EXPECT_TRUE(extractShown(state, archive, target));
    EXPECT_EQ(test::readFile(target + "/" + folder + "199.txt"), "199");
    EXPECT_TRUE(dialogs.dialogs().empty());
}

TEST_F(ZipExtractTest, ReplacesExistingFilesButNotALinksTarget) {
    createDirectories(game / "\\Installcache");
    // The old content is longer than the new, so a file that was overwritten without being cut
    // first would show a leftover tail.
    test::writeFile(target + "/old.dll", "old content that is longer");
    test::writeFile(game / "\\victim.txt", "victim");
    const bool linked = test::makeFileLink(game / "\\victim.txt", target + "/linked.txt");
    test::writeZip(archive, {{"old.dll", "new"}, {"linked.txt", "payload"}});
    EXPECT_TRUE(extractShown(state, archive, target));
    EXPECT_EQ(test::readFile(target + "/old.dll"), "new");
    // The entry takes the place of the link itself; writing through the link would have changed
    // victim.txt, which is checked next.
    EXPECT_EQ(test::readFile(target + "/linked.txt"), "payload");
    EXPECT_EQ(test::readFile(game / "\\victim.txt"), "victim");
    // The skip comes last so that the replacement of old.dll is checked on each system. Without
    // the link, linked.txt is simply a new file and the checks above still hold.
    if (!linked) {
        GTEST_SKIP() << "this system cannot make file links; the link case was not tried";
    }
}

// A folder beneath the target that a player made a link out of it: an entry
// beneath that folder would land outside, so it fails by its name.
TEST_F(ZipExtractTest, EntriesNeverLandThroughAFolderLinkOutOfTheTarget) {
    createDirectories(game / "\\Installcache");
    test::TempDir outside;
    test::writeFile(outside / "\\shaders\\cache.bin", "the player's cache");
    test::writeFile(game / "\\addons\\shared\\notes.txt", "beside the target");
    // One link leads to another temporary folder, the other to a neighbour of the target inside
    // the game folder. Both must be refused: the limit is the target, not the game folder.
    if (!test::makeFolderLink(outside.path(), target + "/d912pxy") ||
        !test::makeFolderLink(game / "\\addons\\shared", target + "/shared")) {
        GTEST_SKIP() << "this system cannot make a link to a folder";
    }
    test::writeFile(target + "/inner/keep.txt", "inside");
    // This link stays beneath the target and may be followed. Its entry comes first in the
    // archive, so a.txt must be there although the next entry fails.
    test::makeFolderLink(target + "/inner", target + "/within");
    test::writeZip(archive, {{"within/a.txt", "a"}, {"d912pxy/shaders/cache.bin", "payload"}});
    EXPECT_FALSE(extractShown(state, archive, target));
    EXPECT_EQ(test::readFile(target + "/inner/a.txt"), "a");
    // Comparing the whole folder shows more than an unchanged cache.bin: nothing was added beside
    // it either.
    EXPECT_EQ(test::folderContents(outside.path()),
              (std::map<std::string, std::string>{{"shaders", "<folder>"},
                                                  {"shaders/cache.bin", "the player's cache"}}));
    EXPECT_EQ(dialogs.dialogs().back().text, "d912pxy/shaders/cache.bin解压失败");

    test::writeZip(archive, {{"shared/notes.txt", "payload"}});
    EXPECT_FALSE(extractShown(state, archive, target));
    EXPECT_EQ(test::readFile(game / "\\addons\\shared\\notes.txt"), "beside the target");
}

// The current folder's name cannot be read here; entries must still land in
// the target, never beneath the root of the file system.
TEST_F(ZipExtractTest, RootIsTheTargetEvenWhenTheCurrentFolderCannotBeNamed) {
    test::FolderBeyondPathLimit deep(game / "\\deep");
    if (deep.path().empty()) {
        GTEST_SKIP() << "this system cannot reach a folder past its path limit";
    }
    // The unique name of the temporary folder serves as an entry name that is unlikely to exist
    // already at the root of the file system.
    const std::string probe = std::filesystem::path(game.path()).filename().string();
    createDirectories(game / "\\Installcache");
    test::writeZip(archive, {{probe + "/x.txt", "inside"}});
    const bool ok = extractShown(state, archive, deep.path());
    const std::string atRoot = std::string(1, platform::kSeparator) + probe;
    // The result is noted and the stray folder removed before anything is checked, so a failing
    // run leaves nothing at the root.
    const bool escaped = platform::pathExists(atRoot);
    std::filesystem::remove_all(atRoot);
    EXPECT_FALSE(escaped);
    EXPECT_TRUE(ok);
    EXPECT_EQ(test::readFile(deep.path() + "/" + probe + "/x.txt"), "inside");
    EXPECT_EQ(platform::currentDirectory(), startFolder);
}

// Windows refuses the runtime's "wb" open on a hidden or system file, so a
// second install failed on every such file of the first. Wine opens them
// anyway and does not show the fault; it does refuse the read-only file.
TEST_F(ZipExtractTest, HiddenAndSystemFilesAreReplacedReadOnlyOnesAreNot) {
    createDirectories(game / "\\Installcache");
    test::ZipEntrySpec hidden{"hidden.dll", "first"};
    hidden.externalAttributes = platform::kHidden | platform::kSystem | platform::kArchive;
    test::ZipEntrySpec readOnly{"readonly.ini", "first"};
    readOnly.externalAttributes = platform::kReadOnly;
    test::writeZip(archive, {hidden, readOnly});
    // An assertion, because the rest is about replacing the files made here and would mean nothing
    // without them.
    ASSERT_TRUE(extractShown(state, archive, target));
    hidden.data = "second";
    test::writeZip(archive, {hidden});
    EXPECT_TRUE(extractShown(state, archive, target));
    EXPECT_EQ(test::readFile(target + "/hidden.dll"), "second");

    readOnly.data = "second";
    test::writeZip(archive, {readOnly});
    // Opening to append changes no content but shows whether read-only stops this user at all. An
    // administrator on Linux can write such files, and then a refusal cannot be expected.
    std::FILE* probe = std::fopen((target + "/readonly.ini").c_str(), "ab");
    if (probe != nullptr) {
        std::fclose(probe);
        GTEST_SKIP() << "this user writes read-only files; their refusal was not tried";
    }
    EXPECT_FALSE(extractShown(state, archive, target));
    EXPECT_EQ(test::readFile(target + "/readonly.ini"), "first");
}

TEST_F(ZipExtractTest, MissingArchiveShowsBoxThenLogs) {
    // No archive was written, so the path leads nowhere. The message for this differs from that of
    // a damaged archive: it says the file does not exist and that antivirus software may have
    // removed it.
    EXPECT_FALSE(extractShown(state, archive, target));
    ASSERT_EQ(dialogs.dialogs().size(), 1u);
    EXPECT_EQ(dialogs.dialogs()[0].caption, "解压文件失败");
    EXPECT_EQ(dialogs.dialogs()[0].text, archive + "文件不存在!\r\n可能被你的杀软拦截或删除");
    EXPECT_EQ(test::logAfterConstruction(state), "解压失败" + archive + ",文件不存在!\r\n");
    EXPECT_EQ(platform::currentDirectory(), startFolder);
}

TEST_F(ZipExtractTest, BrokenArchivesAreFailures) {
    createDirectories(game / "\\Installcache");
    struct Case {
        std::string what;
        std::function<void()> make;
        std::string failingName;
    };
    // The archive is made by a function run inside the loop, since both cases write to the same
    // path. What cannot be read as an archive fails under the archive's path, a bad checksum under
    // the entry's name.
    const std::vector<Case> cases = {
        {"not a zip", [&] { test::writeFile(archive, "<html>error page</html>"); }, archive},
        {"wrong crc",
         [&] {
             test::ZipEntrySpec bad{"bad.dll", "payload"};
             bad.wrongCrc = true;
             test::writeZip(archive, {{"good.dll", "g"}, bad, {"after.dll", "a"}});
         },
         "bad.dll"},
    };
    for (const Case& c : cases) {
        AppState fresh;
        fresh.gameDir = game.path();
        test::DialogRecorder recorder;
        c.make();
        EXPECT_FALSE(extractShown(fresh, archive, target)) << c.what;
        ASSERT_EQ(recorder.dialogs().size(), 1u) << c.what;
        EXPECT_EQ(recorder.dialogs()[0].text, c.failingName + "解压失败") << c.what;
        // The box shows the name before the words, the log puts it between them; both must name
        // the same thing.
        EXPECT_NE(fresh.logText().find("解压" + c.failingName + "失败\r\n"), std::string::npos);
        EXPECT_EQ(platform::currentDirectory(), startFolder) << c.what;
    }
    // The damaged entry leaves nothing a later check could take for an installed file.
    EXPECT_FALSE(platform::pathExists(target + "/bad.dll"));
    // The entry after the damaged one is missing because extraction stops at the first failure,
    // while good.dll from before it is kept.
    EXPECT_FALSE(platform::pathExists(target + "/after.dll"));
    EXPECT_TRUE(platform::pathExists(target + "/good.dll"));
}

// Entries larger than one read of the archive, and an archive whose central
// directory lies far from the headers it points to: every byte comes out,
// stored or deflated. With a limit just above the large entries, the first
// fills what may wait to be written, and the entries after it wait their turn.
TEST_F(ZipExtractTest, LargeEntriesComeOutWhole) {
    const std::string noise = test::noiseBytes(300 * 1024);
    test::ZipEntrySpec stored{"stored.bin", noise};
    stored.stored = true;
    std::vector<test::ZipEntrySpec> entries = {{"deflated.bin", noise}, stored};
    for (int i = 0; i < 300; ++i) {
        entries.push_back({"small/" + std::to_string(i) + ".txt", std::to_string(i)});
    }
    createDirectories(game / "\\Installcache");
    test::writeZip(archive, entries);
    // The second limit is 307200 + 1024 = 308224 bytes: enough for either large entry, too little
    // for both at once. That round also writes over the files of the first.
    for (const std::uint64_t whole :
         {ExtractLimits{}.wholeEntryBytes, std::uint64_t{noise.size() + 1024}}) {
        SCOPED_TRACE(whole);
        ASSERT_TRUE(extractShown(state, archive, target, {UINT64_MAX, whole}));
        EXPECT_EQ(test::readFile(target + "/deflated.bin"), noise);
        EXPECT_EQ(test::readFile(target + "/stored.bin"), noise);
        EXPECT_EQ(test::readFile(target + "/small/299.txt"), "299");
    }
}

// Each entry goes one of two ways, by its size: inflated whole in memory, or
// streamed in blocks. A limit of zero sends every entry down the stream; both
// ways give the same bytes and refuse the same lies.
TEST_F(ZipExtractTest, WholeAndStreamedEntriesGiveTheSameBytesAndRefusals) {
    std::string text;
    for (int i = 0; text.size() < 200 * 1024; ++i) {
        // The changing numbers keep the lines from being equal, so the deflated stream stays long
        // enough to span several reads. Under ten thousand lines are needed, and the product stays
        // well within an int.
        text += "line " + std::to_string(i * 7919 % 100003) + " of the log\n";
    }
    const auto crcOf = [](const std::string& data, std::size_t size) {
        return static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(size)));
    };
    test::RawZipEntry good{"good.bin", text, true};
    test::RawZipEntry longer{"bad.bin", text, true};
    longer.declaredSize = 1000;
    // Size and checksum agree with the first 1000 bytes, so the data running on is the one thing
    // left to notice.
    longer.declaredCrc = crcOf(text, 1000);
    test::RawZipEntry shorter{"bad.bin", text, true};
    // One byte more than there is, with the checksum of the real data: here the size alone is
    // wrong.
    shorter.declaredSize = static_cast<std::uint32_t>(text.size() + 1);
    test::RawZipEntry wrongCrc{"bad.bin", text, true};
    wrongCrc.declaredCrc = crcOf(text, text.size()) ^ 1u;
    test::RawZipEntry trailing{"bad.bin", text, true};
    // The four bytes count towards the compressed size, so the stream ends before the data that
    // the header announces.
    trailing.trailing = "junk";
    test::RawZipEntry pastEnd{"bad.bin", text, true};
    // Close to 2 GiB, far more than the archive holds, so reading runs out of file before the
    // stated size is reached.
    pastEnd.declaredPackedSize = 0x7fffffffu;
    const std::vector<std::pair<std::string, test::RawZipEntry>> refused = {
        {"inflates past its declared size", longer},
        {"stops short of its declared size", shorter},
        {"wrong crc", wrongCrc},
        {"stream ends before its compressed size", trailing},
        {"compressed size past the archive's end", pastEnd},
    };
    createDirectories(game / "\\Installcache");
    for (const std::uint64_t whole : {ExtractLimits{}.wholeEntryBytes, std::uint64_t{0}}) {
        const ExtractLimits limits{UINT64_MAX, whole};
        SCOPED_TRACE(whole == 0 ? "streamed" : "whole");
        {
            test::TempDir root;
            // Deflating nothing still gives a short stream, so the empty entry has packed bytes to
            // read but none to write.
            test::writeFile(archive, test::rawZip({{"empty.bin", "", true}, good}));
            ASSERT_TRUE(extractShown(state, archive, root.path(), limits));
            EXPECT_EQ(test::readFile(root / "/good.bin"), text);
            EXPECT_EQ(test::readFile(root / "/empty.bin"), "");
        }
        for (const auto& [what, entry] : refused) {
            SCOPED_TRACE(what);
            test::TempDir root;
            AppState fresh;
            fresh.gameDir = game.path();
            test::writeFile(archive, test::rawZip({{"first.txt", "1"}, entry}));
            // Both ways must fail alike: the same log line, no bad.bin left behind, and the entry
            // before it kept.
            EXPECT_FALSE(extractShown(fresh, archive, root.path(), limits));
            EXPECT_EQ(test::logAfterConstruction(fresh), "解压bad.bin失败\r\n");
            EXPECT_FALSE(platform::pathExists(root / "/bad.bin"));
            EXPECT_EQ(test::readFile(root / "/first.txt"), "1");
        }
    }
}

TEST_F(ZipExtractTest, AttributesFollowTheHostSystem) {
    createDirectories(game / "\\Installcache");
    test::ZipEntrySpec dosReadOnly{"dos_ro.txt", "a"};
    dosReadOnly.externalAttributes = platform::kReadOnly | platform::kArchive;
    test::ZipEntrySpec dosWritable{"dos_rw.txt", "b"};
    dosWritable.externalAttributes = platform::kArchive;
    // The low DOS bits are all zero here, so only the Unix mode can make the file read-only.
    test::ZipEntrySpec unixReadOnly{"unix_ro.txt", "c", test::kHostUnix,
                                    test::unixFileAttributes(0444)};
    test::ZipEntrySpec unixWritable{"unix_rw.txt", "d", test::kHostUnix,
                                    test::unixFileAttributes(0644)};
    // The name has no closing slash; 0x40000000 is the directory bit of the Unix mode, moved up 16
    // bits, and is all that marks this entry as a folder.
    test::ZipEntrySpec unixFolder{"unixdir", "", test::kHostUnix, 0x40000000u | (0755u << 16)};
    test::writeZip(archive, {dosReadOnly, dosWritable, unixReadOnly, unixWritable, unixFolder});
    EXPECT_TRUE(extractShown(state, archive, target));
    auto writable = [&](const std::string& name) { return !test::isReadOnly(target + "/" + name); };
    EXPECT_FALSE(writable("dos_ro.txt"));
    EXPECT_TRUE(writable("dos_rw.txt"));
    EXPECT_FALSE(writable("unix_ro.txt"));
    EXPECT_TRUE(writable("unix_rw.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(target + "/unixdir"));
}

TEST_F(ZipExtractTest, TimesComeFromDosStampOrExtendedField) {
    createDirectories(game / "\\Installcache");
    test::ZipEntrySpec dosOnly{"dos.txt", "a"};
    test::ZipEntrySpec extended{"ext.txt", "b"};
    // Flags 0x03 put in the modified and accessed times; the last argument is left out of the
    // field.
    extended.localExtra = test::extendedTimestamp(0x03, 1600000000, 1500000000, 0);
    test::ZipEntrySpec writeOnly{"write.txt", "c"};
    // Without an access time in the field, that time has to fall back to the DOS stamp, as the
    // last check expects.
    writeOnly.localExtra = test::extendedTimestamp(0x01, 1400000000, 0, 0);
    test::writeZip(archive, {dosOnly, extended, writeOnly});
    EXPECT_TRUE(extractShown(state, archive, target));

    auto times = [&](const std::string& name) {
        const test::Times found = test::fileTimes(target + "/" + name);
        return std::make_pair(found.lastWrite, found.lastAccess);
    };
    // The builder stamps 2021-06-17 12:30:10 local time: the instant whose
    // local calendar reads so, searched from the same reading in UTC across
    // every offset a zone can have.
    std::int64_t dosStamp = 0;
    const std::time_t utcReading = 1623933010;
    // Goes from 16 hours before to 16 hours after in quarter hours, the finest step by which zones
    // differ from UTC. In a zone eight hours ahead the match is at -32: 1623933010 - 28800 =
    // 1623904210.
    for (int quarters = -64; quarters <= 64; ++quarters) {
        const std::time_t candidate = utcReading + quarters * 900;
        const std::tm* local = std::localtime(&candidate);
        // tm_year counts from 1900 and tm_mon from 0, so 121 and 5 mean June 2021.
        if (local->tm_year == 121 && local->tm_mon == 5 && local->tm_mday == 17 &&
            local->tm_hour == 12 && local->tm_min == 30 && local->tm_sec == 10) {
            dosStamp = candidate;
        }
    }
    ASSERT_NE(dosStamp, 0);
    EXPECT_EQ(times("dos.txt"), std::make_pair(dosStamp, dosStamp));
    EXPECT_EQ(times("ext.txt"), std::make_pair(std::int64_t{1600000000}, std::int64_t{1500000000}));
    EXPECT_EQ(times("write.txt"), std::make_pair(std::int64_t{1400000000}, dosStamp));
}

// Archives as other writers lay them out: zip64 fields on small sizes (zip
// -fz), a stub in front with offsets moved on (zip -A) or not (cat stub
// a.zip). Each comes out whole with its extended time stamps, and as bsdtar
// extracts it where bsdtar is installed, save a layout bsdtar cannot read.
TEST_F(ZipExtractTest, OtherWritersLayoutsExtractWithTheirTimes) {
    const std::string stub = "MZ self-extracting stub" + std::string(3000, '\x90');
    test::RawZipEntry stamped{"dir/stamped.dll", test::noiseBytes(20000), true};
    stamped.localExtra = test::extendedTimestamp(0x03, 1600000000, 1500000000, 0);
    test::RawZipEntry text{"dir/notes.txt", "notes"};
    text.localExtra = test::extendedTimestamp(0x01, 1400000000, 0, 0);
    // Built by a constructor: GCC 12 at -O3 takes the members of a half-built
    // braced one for uninitialised on the path that unwinds a throw.
    struct Layout {
        Layout(std::string what, test::RawZipLayout layout, std::string notComparedWithBsdtar)
            : what(std::move(what)),
              layout(std::move(layout)),
              notComparedWithBsdtar(std::move(notComparedWithBsdtar)) {}
        std::string what;
        test::RawZipLayout layout;
        // Why bsdtar is no reference for it; empty where it is one.
        std::string notComparedWithBsdtar;
    };
    const std::vector<Layout> layouts = {
        {"zip64 fields on small sizes", {"", false, true}, ""},
        {"stub, offsets moved on", {stub, true, false}, ""},
        {"stub, offsets not moved on", {stub, false, false}, ""},
        {"zip64 and a stub, offsets not moved on",
         {stub, false, true},
         "bsdtar (libarchive 3.6) looks for the zip64 end record only where the locator "
         "puts it, which the stub has moved, and finds no archive at all"},
    };
    const bool bsdtar = std::system("bsdtar --version >/dev/null 2>&1") == 0;
    createDirectories(game / "\\Installcache");
    for (const auto& [what, layout, notComparedWithBsdtar] : layouts) {
        SCOPED_TRACE(what);
        test::writeFile(archive, test::rawZip({stamped, text}, layout));
        test::TempDir root;
        ASSERT_TRUE(extractShown(state, archive, root.path()));
        // Times first: reading a file may move its access time on.
        const test::Times times = test::fileTimes(root / "/dir/stamped.dll");
        EXPECT_EQ(times.lastWrite, 1600000000);
        EXPECT_EQ(times.lastAccess, 1500000000);
        EXPECT_EQ(test::fileTimes(root / "/dir/notes.txt").lastWrite, 1400000000);
        EXPECT_EQ(test::readFile(root / "/dir/stamped.dll"), stamped.data);
        EXPECT_EQ(test::readFile(root / "/dir/notes.txt"), "notes");
        if (bsdtar && notComparedWithBsdtar.empty()) {
            test::TempDir reference;
            ASSERT_EQ(
                std::system(("bsdtar -xf '" + archive + "' -C '" + reference.path() + "'").c_str()),
                0);
            EXPECT_EQ(test::folderContents(root.path()), test::folderContents(reference.path()));
            EXPECT_EQ(test::fileTimes(reference / "/dir/stamped.dll").lastWrite, times.lastWrite);
        }
    }
    EXPECT_TRUE(dialogs.dialogs().empty());
}

// A zip64 archive whose classic end record holds nonsense, all ones as
// streaming writers leave it or numbers no archive has, comes out whole by its
// zip64 end record, as bsdtar and unzip extract it where they are installed.
TEST_F(ZipExtractTest, Zip64ArchiveWithANonsenseClassicEndRecordExtractsWhole) {
    const test::RawZipEntry stamped{"dir/stamped.dll", test::noiseBytes(20000), true};
    const test::RawZipEntry text{"dir/notes.txt", "notes"};
    const std::string sound = test::rawZip({stamped, text}, {"", false, true});
    const std::string unzipRefuses =
        "unzip 6.0 goes by the classic record's disk numbers and counts, and finds no "
        "directory by them";
    struct Classic {
        std::string what;
        // Offset in the record, width, value.
        std::vector<std::tuple<std::size_t, int, std::uint64_t>> fields;
        // Why unzip is no reference for it; empty where it is one.
        std::string notComparedWithUnzip;
    };
    const std::vector<Classic> records = {
        {"every field all ones",
         {{4, 2, 0xffff},
          {6, 2, 0xffff},
          {8, 2, 0xffff},
          {10, 2, 0xffff},
          {12, 4, 0xffffffff},
          {16, 4, 0xffffffff}},
         ""},
        {"disk numbers", {{4, 2, 3}, {6, 2, 2}}, unzipRefuses},
        {"every field a wrong number",
         {{4, 2, 1}, {6, 2, 1}, {8, 2, 0}, {10, 2, 1}, {12, 4, 3}, {16, 4, 9}},
         unzipRefuses},
    };
    const bool bsdtar = std::system("bsdtar --version >/dev/null 2>&1") == 0;
    const bool unzip = std::system("unzip -v >/dev/null 2>&1") == 0;
    createDirectories(game / "\\Installcache");
    for (const Classic& classic : records) {
        SCOPED_TRACE(classic.what);
        std::string bytes = sound;
        const std::size_t endAt = bytes.size() - 22;
        for (const auto& [at, width, value] : classic.fields) {
            for (int i = 0; i < width; ++i) {
                bytes[endAt + at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
            }
        }
        test::writeFile(archive, bytes);
        test::TempDir root;
        ASSERT_TRUE(extractShown(state, archive, root.path()));
        EXPECT_EQ(test::readFile(root / "/dir/stamped.dll"), stamped.data);
        EXPECT_EQ(test::readFile(root / "/dir/notes.txt"), "notes");
        const auto compare = [&](const std::string& command) {
            test::TempDir reference;
            ASSERT_EQ(std::system((command + " '" + reference.path() + "'").c_str()), 0) << command;
            EXPECT_EQ(test::folderContents(root.path()), test::folderContents(reference.path()))
                << command;
        };
        if (bsdtar) {
            compare("bsdtar -xf '" + archive + "' -C");
        }
        if (unzip && classic.notComparedWithUnzip.empty()) {
            compare("unzip -q '" + archive + "' -d");
        }
    }
    EXPECT_TRUE(dialogs.dialogs().empty());
}

TEST_F(ZipExtractTest, EmptyArchiveSucceeds) {
    createDirectories(game / "\\Installcache");
    // With no entries the archive is an end record and nothing else. That is valid, and must not
    // be taken for a broken file.
    test::writeZip(archive, {});
    EXPECT_TRUE(extractShown(state, archive, target));
    EXPECT_TRUE(dialogs.dialogs().empty());
}

}  // namespace
}  // namespace tervalis
