/*
 * Checks the guard that refuses to work in a game folder when one of its folders is a link to
 * somewhere else. Each test lays out real folders and links, then asks refuseOutsideLink, which
 * reports the first offending link by dialog, log and an optional reason, or outsideLinkOn, which
 * answers for a single relative path. What counts is where a link ends up, compared with where the
 * game folder really is. Where the system cannot make folder links, the tests are skipped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/platform.h"
#include "shell/folder_refusal.h"
#include "state/folder_guard.h"
#include "support/files.h"
#include "support/game_fixture.h"
#include "support/system.h"

namespace tervalis {
namespace {

namespace fs = std::filesystem;

// Makes a link at the relative path in the game folder; fails the case when
// the system cannot.
bool link(const test::GameFixture& game, const std::string& relative, const std::string& target) {
    // Clears the place for the link. For a link already there, remove_all deletes the link itself
    // and not what it points to.
    fs::remove_all(game.path(relative));
    return test::makeFolderLink(target, game.path(relative));
}

TEST(FolderGuard, NamesTheFirstFolderThatLeadsOut) {
    struct Case {
        std::string name;
        // Lays out the game folder and the outside folder; false when a link cannot be made.
        std::function<bool(const test::GameFixture&, const test::TempDir&)> layout;
        // The link the refusal names, relative to the game folder.
        std::optional<std::string> named;
    };
    const std::vector<Case> cases = {
        {"no links",
         [](const auto& game, const auto&) {
             game.write("\\addons\\ReShade64\\ReShade.ini", "x");
             return true;
         },
         std::nullopt},
        {"the cache folder leads out",
         [](const auto& game, const auto& outside) {
             return link(game, "\\Installcache", outside.path());
         },
         "\\Installcache"},
        {"addons leads out",
         [](const auto& game, const auto& outside) {
             return link(game, "\\addons", outside.path());
         },
         "\\addons"},
        {"a middle part: addons is real, addons\\ReShade64 leads out",
         [](const auto& game, const auto& outside) {
             // Makes addons a real folder, so the check has to go past the first part of the path
             // to find the link.
             game.write("\\addons\\arcdps\\arcdps.ini", "x");
             return link(game, "\\addons\\ReShade64", outside.path());
         },
         "\\addons\\ReShade64"},
        {"bin64 leads out, bin64\\SweetFX not made yet",
         [](const auto& game, const auto& outside) {
             // The deeper folder does not exist, yet making it later would create it outside, so
             // the existing part of the path must be judged.
             return link(game, "\\bin64", outside.path());
         },
         "\\bin64"},
        {"a link to the folder above the game folder",
         [](const auto& game, const auto&) {
             // The folder above contains the game folder but is not inside it, so the comparison
             // must run in the right direction.
             return link(game, "\\d912pxy", fs::path(game.dir.path()).parent_path().string());
         },
         "\\d912pxy"},
        {"a link to a folder whose name begins with the game folder's",
         [](const auto& game, const auto&) {
             // With the game in "x", the target is "x-other". A plain text prefix test would take
             // it for a folder inside "x"; the match has to end at a separator.
             fs::create_directory(game.dir.path() + "-other");
             return link(game, "\\SweetFX", game.dir.path() + "-other");
         },
         "\\SweetFX"},
        {"a link that leads nowhere",
         [](const auto& game, const auto& outside) {
             // The target does not exist, and the link is refused all the same.
             return link(game, "\\addons", outside / "\\missing");
         },
         "\\addons"},
        {"links that stay inside the game folder",
         [](const auto& game, const auto&) {
             // A chain of two links: ReShade64 leads to bin64, which leads to real-bin64. Each
             // step ends within the game folder, so nothing is refused.
             game.write("\\real-bin64\\d3d9.dll", "x");
             game.write("\\real-addons\\arcdps\\arcdps.ini", "x");
             return link(game, "\\bin64", game.path("\\real-bin64")) &&
                    link(game, "\\addons", game.path("\\real-addons")) &&
                    link(game, "\\real-addons\\ReShade64", game.path("\\bin64"));
         },
         std::nullopt},
        {"addons leads inside, its ReShade64 leads out",
         [](const auto& game, const auto& outside) {
             // The link lies on disk under real-addons, but the refusal names it by the path that
             // was walked, addons\ReShade64.
             game.write("\\real-addons\\arcdps\\arcdps.ini", "x");
             return link(game, "\\addons", game.path("\\real-addons")) &&
                    link(game, "\\real-addons\\ReShade64", outside.path());
         },
         "\\addons\\ReShade64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameFixture game;
        test::TempDir outside;
        test::writeFile(outside / "\\preset.ini", "the player's own");
        if (!c.layout(game, outside)) {
            // The skip leaves the whole test and not just this pass, hence the note on which cases
            // were not tried.
            GTEST_SKIP() << "this system cannot make a link to a folder; the cases from \""
                         << c.name << "\" on were not tried";
        }
        // Starts with a value the guard does not set here, so that an untouched result can be told
        // from OutsideLink.
        LockRefusal refusal = LockRefusal::InUse;
        EXPECT_EQ(refuseOutsideLink(game.state, &refusal), c.named.has_value());
        // This folder sits beside the game folder, outside the fixture's own one. For cases that
        // did not make it, remove_all does nothing.
        fs::remove_all(game.dir.path() + "-other");
        // A pass must leave no trace: no changed reason, no dialog and no log line.
        if (!c.named) {
            EXPECT_EQ(refusal, LockRefusal::InUse);
            EXPECT_TRUE(game.dialogs.dialogs().empty());
            EXPECT_EQ(game.log(), "");
            continue;
        }
        const std::string shown = game.path(*c.named);
        EXPECT_EQ(refusal, LockRefusal::OutsideLink);
        EXPECT_EQ(game.lastDialog().caption, "游戏目录中有指向外部的链接!");
        EXPECT_EQ(game.lastDialog().text,
                  shown + "\r\n指向游戏目录以外的位置\r\n请删除这个链接后再试!");
        EXPECT_EQ(game.log(), shown + "指向游戏目录以外的位置,已取消\r\n");
        // Refusing must not touch what lies behind the link.
        EXPECT_EQ(test::readFile(outside / "\\preset.ini"), "the player's own");
    }
}

// A player may keep the whole game behind a link (another drive, a Steam
// library): only links out of where the game really is count.
TEST(FolderGuard, GameFolderReachedThroughALinkIsFine) {
    test::GameFixture game;
    test::TempDir elsewhere;
    const std::string through = elsewhere / "\\Guild Wars 2";
    game.write("\\real-bin64\\d3d9.dll", "x");
    if (!test::makeFolderLink(game.dir.path(), through) ||
        !link(game, "\\bin64", game.path("\\real-bin64"))) {
        GTEST_SKIP() << "this system cannot make a link to a folder";
    }
    // From here the game is reached through the link, while bin64 still points to a target under
    // the real path. Compared as text the target looks outside, so both sides have to be resolved
    // first.
    game.state.gameDir = through;
    EXPECT_FALSE(refuseOutsideLink(game.state));
    EXPECT_EQ(outsideLinkOn(game.state, "\\bin64\\SweetFX"), std::nullopt);

    // This target is the folder that holds the link to the game, which is still outside the place
    // where the game really is.
    ASSERT_TRUE(link(game, "\\Installcache", elsewhere.path()));
    EXPECT_EQ(outsideLinkOn(game.state, "\\Installcache"), "\\Installcache");
    EXPECT_TRUE(refuseOutsideLink(game.state));
    // rfind from position 0 tests for a prefix. The dialog must show the path the player uses,
    // through the link, and not the resolved one.
    EXPECT_EQ(game.lastDialog().text.rfind(through + platform::nativePath("\\Installcache\r\n"), 0),
              0u);
}

// The removal of the addons folder looks only at what it deletes.
TEST(FolderGuard, ScopeLimitsTheFoldersLookedAt) {
    test::GameFixture game;
    test::TempDir outside;
    if (!link(game, "\\bin64", outside.path())) {
        GTEST_SKIP() << "this system cannot make a link to a folder";
    }
    // The link at bin64 lies outside the scope and is passed over; the empty scope on the next
    // line takes it in. A caller that needs no reason passes a null pointer.
    EXPECT_FALSE(refuseOutsideLink(game.state, nullptr, "\\addons"));
    EXPECT_TRUE(refuseOutsideLink(game.state, nullptr, ""));
    game.write("\\addons\\sct\\sct.json", "x");
    ASSERT_TRUE(link(game, "\\addons\\ReShade64", outside.path()));
    EXPECT_TRUE(refuseOutsideLink(game.state, nullptr, "\\addons"));
    // Only the parts of the path asked about count: the link beside sct does not affect it.
    EXPECT_EQ(outsideLinkOn(game.state, "\\addons\\sct"), std::nullopt);
}

}  // namespace
}  // namespace tervalis
