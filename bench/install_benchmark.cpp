#include <algorithm>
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
    long installPeak = 0;
    long unzipPeak = 0;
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
        installPeak = std::max(installPeak, std::stol(values.at("install_peak_kib")));
        unzipPeak = std::max(unzipPeak, std::stol(values.at("unzip_peak_kib")));
    }
    const Outcome install = summarize("warm install", installs, installPeak);
    const Outcome unzip = summarize("unzip", unzips, unzipPeak);
    context.report.compare("Warm-cache install of every package, pauses recorded", install, unzip,
                           std::nullopt);
}

}  // namespace tervalis::bench
