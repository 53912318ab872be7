#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "state/package_digests.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

// A million "a" spans several reads; the stream is read from its start
// wherever it stands, with the SHA-256 or without it.
TEST(PackageDigests, OpenFileGivesTheSha256OnlyWhenAskedAndReadsFromTheStart) {
    test::TempDir dir;
    const std::string path = dir / "\\package.zip";
    test::writeFile(path, std::string(1000000, 'a'));
    for (bool sha256 : {false, true}) {
        SCOPED_TRACE(sha256);
        std::FILE* file = platform::openForReading(path);
        ASSERT_NE(file, nullptr);
        std::fseek(file, 0, SEEK_END);
        const auto digested = digestOpenFile(file, sha256);
        const auto identity = platform::fileIdentity(file);
        std::fclose(file);
        ASSERT_TRUE(digested);
        EXPECT_EQ(digested->md5, "7707d6ae4e027c70eea2a935c2296f21");
        EXPECT_EQ(digested->sha256,
                  sha256 ? "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" : "");
        EXPECT_EQ(digested->identity, identity);
    }
}

}  // namespace
}  // namespace tervalis
