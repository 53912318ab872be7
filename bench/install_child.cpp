// tervalis-bench-install PADDING_KIB UNZIP_FIRST: a warm-cache install of
// every row that has a package, its pauses recorded instead of waited, and
// unzip of the same packages, each timed on its own. Prints
// "install_seconds", "install_peak_kib", "unzip_seconds" and "unzip_peak_kib".

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "process.h"
#include "shell/install_flow.h"
#include "state/md5.h"
#include "support/game_fixture.h"

using namespace tervalis;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every cached package selected, with the digest a manifest would give it.
void selectEveryPackage(test::GameFixture& game) {
    Release release = *game.state.release();
    release.rows[kPluginCount - 1].remoteFileName = "peizi.zip";
    for (std::size_t position = 0; position < kPluginCount; ++position) {
        ReleaseRow& named = release.rows[position];
        if (!named.remoteFileName.empty()) {
            game.state.plugins[position].selected = true;
            named.expectedMd5 =
                md5OfFile(game.path("\\Installcache\\" + named.remoteFileName)).value_or("");
        }
    }
    game.state.publish(std::move(release));
}

void install(test::GameFixture& game) {
    bench::resetPeakMemory();
    const auto start = Clock::now();
    // As the install button starts it: the game folder held, the cache checked,
    // then the install on the flow's thread.
    SettingsStore store;
    const auto job = startInstall(game.state, store, false);
    if (!job) {
        throw std::runtime_error("the game folder is held by another run");
    }
    job->wait();
    std::cout << "install_seconds " << since(start) << "\n";
    std::cout << "install_peak_kib " << bench::peakMemoryKiB() << "\n";
}

void unzipAll(const test::GameFixture& game) {
    std::vector<std::string> archives;
    for (const auto& entry : std::filesystem::directory_iterator(game.path("\\Installcache"))) {
        if (entry.path().extension() == ".zip") {
            archives.push_back(entry.path().string());
        }
    }
    std::sort(archives.begin(), archives.end());
    const std::string target = game.path("\\unzipped");
    std::filesystem::create_directories(target);
    double seconds = 0.0;
    long peak = 0;
    for (const std::string& archive : archives) {
        const std::string folder = target + "/" + std::filesystem::path(archive).stem().string();
        const bench::Finished run = bench::runToEnd({{"unzip", "-o", "-q", archive, "-d", folder}});
        if (run.exitCode != 0) {
            throw std::runtime_error("unzip failed on " + archive);
        }
        seconds += run.seconds;
        peak = std::max(peak, run.peakKiB);
    }
    std::cout << "unzip_seconds " << seconds << "\n";
    std::cout << "unzip_peak_kib " << peak << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tervalis-bench-install PADDING_KIB UNZIP_FIRST\n";
        return 2;
    }
    const std::size_t padding = std::stoul(argv[1]) * 1024;
    const bool unzipFirst = std::string(argv[2]) == "1";
    test::GameFixture game;
    game.addStandardPackages(bench::binaryBytes(padding, padding));
    selectEveryPackage(game);
    game.state.overseasClient = true;
    ::sync();
    if (unzipFirst) {
        unzipAll(game);
        install(game);
    } else {
        install(game);
        unzipAll(game);
    }
    // A failed item would make the figure that of a shorter install.
    if (game.lastDialog().caption != "安装完成!") {
        std::cerr << "the install ended with \"" << game.lastDialog().caption << "\"\n"
                  << game.log();
        return 1;
    }
    return 0;
}
