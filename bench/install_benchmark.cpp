#include <stdexcept>

#include "benchmarks.h"

namespace tervalis::bench {

namespace {

// Every file in every package carries this much beyond its marker: packages
// of a few MiB, as the add-ons' own are.
constexpr const char* kPaddingKiB = "1024";

}  // namespace

void installBenchmark(Context& context) {
    std::vector<double> installs;
    std::vector<double> unzips;
    Outcome install{"warm install", 0.0, 0};
    Outcome unzip{"unzip", 0.0, 0};
    for (int round = 0; round < context.rounds.warmUps + context.rounds.runs; ++round) {
        // Each goes first every other round: neither always meets the cold cache.
        const Command command{
            {context.programs.installChild, kPaddingKiB, round % 2 == 0 ? "0" : "1"}};
        const Finished finished = runToEnd(command);
        if (finished.exitCode != 0) {
            throw std::runtime_error("the warm install failed: " + finished.output);
        }
        const auto values = reportedValues(finished.output);
        if (round < context.rounds.warmUps) {
            continue;
        }
        installs.push_back(std::stod(values.at("install_seconds")));
        unzips.push_back(std::stod(values.at("unzip_seconds")));
        install.peakKiB = std::max(install.peakKiB, std::stol(values.at("install_peak_kib")));
        unzip.peakKiB = std::max(unzip.peakKiB, std::stol(values.at("unzip_peak_kib")));
    }
    install.seconds = median(installs);
    unzip.seconds = median(unzips);
    context.report.compare("Warm-cache install of every package, pauses recorded", install, unzip,
                           std::nullopt);
}

}  // namespace tervalis::bench
