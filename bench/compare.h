#pragma once

#include <functional>
#include <string>
#include <vector>

#include "process.h"

namespace tervalis::bench {

struct Rounds {
    int warmUps = 1;
    int runs = 5;
};

// One measured run: its time and the peak memory of what ran.
struct Sample {
    double seconds = 0.0;
    long peakKiB = 0;
};

// One way of doing the job: an untimed preparation before every run (an empty
// target folder, say), then the run itself.
struct Contender {
    std::string name;
    std::function<void()> prepare;
    std::function<Sample()> run;
};

// Median, fastest and slowest time and largest peak memory over the counted runs.
struct Outcome {
    std::string name;
    double seconds = 0.0;
    double fastest = 0.0;
    double slowest = 0.0;
    long peakKiB = 0;
};

// The outcome of these counted runs.
Outcome summarize(const std::string& name, const std::vector<double>& times, long peakKiB);

// Runs the contenders in turn, round after round, so that whatever else the
// machine does falls on all of them alike; the first rounds only warm up.
std::vector<Outcome> interleave(const std::vector<Contender>& contenders, const Rounds& rounds);

double median(std::vector<double> values);

// A program's run as a sample; a failed run stops the benchmark.
Sample timed(const Command& command);

}  // namespace tervalis::bench
