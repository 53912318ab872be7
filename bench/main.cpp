// tervalis-bench: measures Tervalis against the tools players and developers
// already trust, interleaved and repeated, and prints the figures as Markdown.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "benchmarks.h"

using namespace tervalis::bench;

namespace {

const char kUsage[] =
    "Usage: tervalis-bench [--work DIR] [--runs N] [--warm-ups N] [--only NAME,...]\n"
    "Benchmarks: md5 extract download install frame atlas window doctor\n";

// Takes the first field of /proc/loadavg, the one-minute average. If the file cannot be read the
// result is 0, which machine() then counts as a quiet machine.
double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0.0;
    in >> load;
    return load;
}

std::string processorModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            // The line reads "model name", a tab, a colon, a blank and the name, so two characters
            // past the colon is where the name starts.
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown processor";
}

// Where the figures came from, and whether other work ran beside them. Only the
// load found at the start tells: the benchmarks' own children raise the load
// average by the end of any run.
std::string machine(double loadBefore, double loadAfter, const Rounds& rounds) {
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    // Half a runnable task per core is the limit, and it is exclusive: on 8 cores a load of 4.00
    // still counts as quiet and 4.01 as loaded.
    const bool loaded = loadBefore > 0.5 * static_cast<double>(cores);
    std::ostringstream text;
    // Together with std::fixed further down this gives the loads two decimals; the integers in the
    // sentence are unaffected.
    text.precision(2);
    text << "Machine: " << processorModel() << ", " << cores << " cores. Median of " << rounds.runs
         << " runs after " << rounds.warmUps << " warm-up" << (rounds.warmUps == 1 ? "" : "s")
         << ", interleaved. Load average " << std::fixed << loadBefore << " before and "
         << loadAfter
         << " after: " << (loaded ? "**taken on a loaded machine**." : "a quiet machine.");
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    const std::map<std::string, std::function<void(Context&)>> benchmarks = {
        {"md5", md5Benchmark},           {"extract", extractBenchmark},
        {"download", downloadBenchmark}, {"install", installBenchmark},
        {"frame", frameBenchmark},       {"atlas", fontAtlasBenchmark},
        {"window", windowBenchmark},     {"doctor", doctorBenchmark}};
    const std::vector<std::string> order = {"md5",   "extract", "download", "install",
                                            "frame", "atlas",   "window",   "doctor"};
    Report report;
    Context context{{TERVALIS_BENCH_CLI, TERVALIS_BENCH_WINDOW, TERVALIS_BENCH_PACKAGE_SERVER,
                     TERVALIS_BENCH_DOWNLOAD, TERVALIS_BENCH_DIGESTS, TERVALIS_BENCH_INSTALL,
                     TERVALIS_BENCH_SCREEN, TERVALIS_BENCH_BARE_WINDOW, TERVALIS_BENCH_SHIM},
                    TERVALIS_BENCH_WORK,
                    {},
                    report};
    std::vector<std::string> chosen = order;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || i + 1 >= argc) {
            std::cerr << kUsage;
            return flag == "--help" ? 0 : 2;
        }
        const std::string value = argv[++i];
        if (flag == "--work") {
            context.work = value;
        } else if (flag == "--runs") {
            context.rounds.runs = std::stoi(value);
        } else if (flag == "--warm-ups") {
            context.rounds.warmUps = std::stoi(value);
        } else if (flag == "--only") {
            chosen.clear();
            std::istringstream names(value);
            std::string name;
            while (std::getline(names, name, ',')) {
                if (benchmarks.count(name) == 0) {
                    std::cerr << "tervalis-bench: no benchmark " << name << "\n" << kUsage;
                    return 2;
                }
                chosen.push_back(name);
            }
        } else {
            std::cerr << "tervalis-bench: unknown option " << flag << "\n" << kUsage;
            return 2;
        }
    }
    std::filesystem::create_directories(context.work);
    const double loadBefore = loadAverage();
    int failed = 0;
    for (const std::string& name : chosen) {
        std::cerr << "== " << name << "\n";
        try {
            benchmarks.at(name)(context);
        } catch (const std::exception& error) {
            std::cerr << "tervalis-bench: " << name << " failed: " << error.what() << "\n";
            report.figure(name, "failed", error.what());
            ++failed;
        }
    }
    report.print(std::cout, machine(loadBefore, loadAverage(), context.rounds));
    return failed == 0 ? 0 : 1;
}
