/*
 * Turns runs of competing programs into comparable figures. Each pass over the contenders prepares
 * and runs them one after another, and the samples taken after the warm-ups are gathered per
 * contender and reduced to a median, the extremes and the largest peak memory. Outcomes keep the
 * contenders' order, which callers rely on when they index them.
 */
#include "compare.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace tervalis::bench {

std::vector<Outcome> interleave(const std::vector<Contender>& contenders, const Rounds& rounds) {
    std::vector<std::vector<double>> times(contenders.size());
    std::vector<Outcome> outcomes(contenders.size());
    for (int round = 0; round < rounds.warmUps + rounds.runs; ++round) {
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            if (contenders[i].prepare) {
                contenders[i].prepare();
            }
            const Sample sample = contenders[i].run();
            // With one warm-up and five runs there are six rounds, and round 0 leaves neither a
            // time nor a peak behind.
            if (round >= rounds.warmUps) {
                times[i].push_back(sample.seconds);
                outcomes[i].peakKiB = std::max(outcomes[i].peakKiB, sample.peakKiB);
            }
            std::cerr << "  " << contenders[i].name << ": " << sample.seconds << " s"
                      << (round < rounds.warmUps ? " (warm-up)" : "") << "\n";
        }
    }
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        outcomes[i] = summarize(contenders[i].name, times[i], outcomes[i].peakKiB);
    }
    return outcomes;
}

Outcome summarize(const std::string& name, const std::vector<double>& times, long peakKiB) {
    Outcome outcome{name, median(times), 0.0, 0.0, peakKiB};
    // With no counted runs the iterators would be the end and must not be dereferenced, so the
    // times stay 0.
    if (!times.empty()) {
        const auto [fastest, slowest] = std::minmax_element(times.begin(), times.end());
        outcome.fastest = *fastest;
        outcome.slowest = *slowest;
    }
    return outcome;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // Sorted 1, 2, 4, 9 has middle 2 and gives (2 + 4) / 2 = 3; sorted 1, 2, 9 has middle 1 and
    // gives 2.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Sample timed(const Command& command) {
    const Finished finished = runToEnd(command);
    if (finished.exitCode != 0) {
        throw std::runtime_error(command.words.at(0) + " failed with " +
                                 std::to_string(finished.exitCode) + ": " + finished.output);
    }
    return {finished.seconds, finished.peakKiB};
}

}  // namespace tervalis::bench
