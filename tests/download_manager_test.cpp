#include <gtest/gtest.h>

#include <filesystem>

#include "remote/download_manager.h"
#include "remote/release_client.h"
#include "support/game_fixture.h"
#include "support/package_repo.h"

namespace tervalis {
namespace {

TEST(DownloadManager, RefusedManifestNameIsNeverJoinedIntoAPath) {
    test::GameFixture game;
    test::PackageRepo repo;
    repo.addZip(0, "arcdps.zip", {{"d3d9.dll", "arcdps"}});
    repo.addIndexLine("97 ../../escape.zip");
    repo.start();
    fetchReleaseRecord(game.state, repo.source());
    EXPECT_NE(game.log().find("WG专用调用文件的文件名无效,已忽略:../../escape.zip"),
              std::string::npos);
    EXPECT_EQ(game.state.get(game.state.plugins[kLauncherD3d9].remoteFileName), "");
    game.select({kLauncherD3d9});
    const DownloadResult result = downloadAll(game.state);
    EXPECT_EQ(result.failedRows, std::vector<std::size_t>{kLauncherD3d9});
    EXPECT_NE(game.log().find("项目数量:1错误数量:1"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(game.dir.path()).parent_path() /
                                         "escape.zip"));
    EXPECT_TRUE(game.exists("\\Installcache"));
}

}  // namespace
}  // namespace tervalis
