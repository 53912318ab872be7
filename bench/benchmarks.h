#pragma once

#include <string>

#include "compare.h"
#include "report.h"

namespace tervalis::bench {

// The programs measured and the helpers that measure them, as the build made them.
struct Programs {
    std::string cli;
    std::string window;
    std::string packageServer;
    std::string downloadChild;
    std::string digestsChild;
    std::string installChild;
    std::string screenChild;
    // A Dear ImGui window with nothing of Tervalis's, to set the window's figures against.
    std::string bareWindow;
    // Preloaded into a window: records its frames.
    std::string frameShim;
};

struct Context {
    Programs programs;
    // Fixtures and scratch folders; fixtures stay for the next run.
    std::string work;
    Rounds rounds;
    Report& report;
};

void md5Benchmark(Context& context);
void extractBenchmark(Context& context);
void downloadBenchmark(Context& context);
void installBenchmark(Context& context);
void frameBenchmark(Context& context);
void fontAtlasBenchmark(Context& context);
void windowBenchmark(Context& context);
void doctorBenchmark(Context& context);

// An empty folder at `path`, whatever was there, with the disk caught up so
// that no earlier run's writing falls into the next one's time.
void emptyFolder(const std::string& path);

}  // namespace tervalis::bench
