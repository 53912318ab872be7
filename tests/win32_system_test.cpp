#include <gtest/gtest.h>

#include <cstdlib>

#include "install/file_ops.h"
#include "platform/platform.h"
#include "support/files.h"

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

}  // namespace
}  // namespace tervalis
