#include <gtest/gtest.h>

#include "remote/http_client.h"
#include "support/files.h"
#include "support/package_repo.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

std::string download(const std::string& url, bool* ok,
                     const TransferLimits& limits = kDownloadLimits) {
    test::TempDir dir;
    const std::string path = dir / "\\out";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    HttpClient client;
    *ok = client.download(url, out, {}, limits);
    std::fclose(out);
    return test::readFile(path);
}

// The package server, like some services, refuses requests without a
// User-Agent: every transfer that succeeds here sent one.
TEST(HttpClient, OnlyHttpAndHttpsAreSpokenEvenAfterARedirect) {
    test::PackageRepo repo;
    repo.addBytes(0, "a.zip", "package bytes");
    repo.start();
    const std::string base = repo.source().serviceUrl;
    bool ok = false;
    EXPECT_EQ(download(base + "/tervalis/gw2-addons/releases/download/v1/a.zip", &ok),
              "package bytes");
    EXPECT_TRUE(ok);
    struct Case {
        std::string url;
        long status;  // the reply that came before the transfer was refused
    };
    const std::vector<Case> cases = {{"file:///etc/passwd", 0},
                                     {base + "/redirect/a.zip", 302},
                                     {"ftp://127.0.0.1/x", 0},
                                     {"", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(download(c.url, &ok), "") << c.url;
        EXPECT_FALSE(ok) << c.url;
        HttpClient client;
        const HttpReply reply = client.get(c.url, "Accept: */*", kReleaseRecordLimits);
        EXPECT_EQ(reply.status, c.status) << c.url;
        EXPECT_FALSE(reply.complete) << c.url;
    }
}

// Total silence after a first burst, and one byte every 200 ms: both are slower
// than the 1 KiB/s that the limits here ask for over one second.
TEST(HttpClient, SilentOrTrickleTransfersAreAbortedByTheLowSpeedRule) {
    for (const tools::Fault fault : {tools::Fault::DownloadStall, tools::Fault::DownloadTrickle}) {
        test::PackageRepo repo;
        repo.addBytes(0, "a.zip", std::string(2000, 'x'));
        tools::ServerOptions options;
        options.fault = fault;
        options.faultIntervalMs = 200;
        repo.start(options);
        bool ok = true;
        const std::string got =
            download(repo.source().serviceUrl + "/tervalis/gw2-addons/releases/download/v1/a.zip",
                     &ok, {1024, 1, 0, 0});
        EXPECT_FALSE(ok);
        EXPECT_LT(got.size(), 2000u);
    }
}

}  // namespace
}  // namespace tervalis
