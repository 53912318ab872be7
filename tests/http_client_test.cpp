#include <gtest/gtest.h>

#include "remote/http_client.h"
#include "support/files.h"
#include "support/package_repo.h"
#include "support/temp_dir.h"

namespace tervalis {
namespace {

std::string download(const std::string& url, bool* ok, int stallSeconds = kDefaultStallSeconds) {
    test::TempDir dir;
    const std::string path = dir / "\\out";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    HttpClient client(stallSeconds);
    *ok = client.download(url, out, {});
    std::fclose(out);
    return test::readFile(path);
}

TEST(HttpClient, OnlyHttpAndHttpsAreSpokenEvenAfterARedirect) {
    test::PackageRepo repo;
    repo.addBytes(0, "a.zip", "package bytes");
    repo.start();
    const std::string base = repo.source().serviceUrl;
    bool ok = false;
    EXPECT_EQ(download(base + "/tervalis/gw2-addons/releases/download/v1/a.zip", &ok),
              "package bytes");
    EXPECT_TRUE(ok);
    for (const std::string& url :
         std::vector<std::string>{std::string("file:///etc/passwd"), base + "/redirect/a.zip",
                                  std::string("ftp://127.0.0.1/x"), std::string("")}) {
        EXPECT_EQ(download(url, &ok), "") << url;
        EXPECT_FALSE(ok) << url;
        HttpClient client;
        EXPECT_EQ(client.get(url, "Accept: */*").status, 0) << url;
    }
}

TEST(HttpClient, StalledTransferIsAborted) {
    test::PackageRepo repo;
    repo.addBytes(0, "a.zip", std::string(100000, 'x'));
    tools::ServerOptions options;
    options.fault = tools::Fault::DownloadStall;
    repo.start(options);
    bool ok = true;
    const std::string got = download(
        repo.source().serviceUrl + "/tervalis/gw2-addons/releases/download/v1/a.zip", &ok, 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(got.size(), 50000u);
}

}  // namespace
}  // namespace tervalis
