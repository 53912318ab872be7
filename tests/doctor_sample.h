#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "install/placement.h"
#include "package_server.h"
#include "remote/remote_source.h"
#include "support/game_fixture.h"
#include "support/temp_dir.h"

namespace tervalis::test {

// The sample repository, built and served on 127.0.0.1.
class SampleServer {
  public:
    SampleServer();

    RemoteSource source() const;
    // The release record as the service gives it, to save as data.txt.
    std::string record() const;

    TempDir output;
    std::unique_ptr<tools::PackageServer> server;
};

struct SampleSetup {
    std::int32_t dxMode = 0;
    bool launcher = false;
    std::vector<std::size_t> selected = {kArcdps, 6, 7, kWrapper, kConfigurationRow};
    bool troubleshoot = false;
};

// A game folder as the sample's install leaves it, with the settings saved and
// the release record saved as data.txt.
void installSample(GameFixture& game, const SampleServer& sample, const SampleSetup& setup);

// The release record with arcdps's package given another digest: an update of it.
std::string withArcdpsDigest(const std::string& record, const std::string& md5);

// Every file and folder beneath the root with its bytes and modification time.
std::map<std::string, std::string> snapshot(const std::string& root);

}  // namespace tervalis::test
