#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "app/sample_game.h"
#include "app/x_session.h"
#include "benchmarks.h"
#include "support/package_repo.h"

namespace tervalis::bench {

namespace {

using Clock = std::chrono::steady_clock;

std::map<std::string, std::string> reported(const Command& command) {
    const Finished finished = runToEnd(command);
    if (finished.exitCode != 0) {
        throw std::runtime_error(command.words.at(0) + " failed: " + finished.output);
    }
    auto values = reportedValues(finished.output);
    values["peak_kib"] = std::to_string(finished.peakKiB);
    return values;
}

// The first swap's monotonic time in nanoseconds and the swaps so far, as the
// preloaded helper wrote them; nothing before the first swap.
std::optional<std::pair<long long, long>> swaps(const std::string& file) {
    std::ifstream in(file);
    long long first = 0;
    long count = 0;
    if (in >> first >> count) {
        return std::make_pair(first, count);
    }
    return std::nullopt;
}

long long nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

std::string percent(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", value * 100.0);
    return text;
}

}  // namespace

void frameBenchmark(Context& context) {
    const auto frames = [&](const char* lines, const char* tab) {
        const Command command{{context.programs.screenChild, "frames", lines, "20000", tab}};
        return [command] {
            auto values = reported(command);
            return Sample{std::stod(values.at("frame_seconds")), std::stol(values.at("peak_kib"))};
        };
    };
    // Ten lines fill a third of the log view; a thousand fill it, as 200,000 do.
    const auto outcomes = interleave({{"10 lines", nullptr, frames("10", "main")},
                                      {"200,000 lines", nullptr, frames("200000", "main")},
                                      {"10 lines", nullptr, frames("10", "log")},
                                      {"1,000 lines", nullptr, frames("1000", "log")},
                                      {"200,000 lines", nullptr, frames("200000", "log")}},
                                     context.rounds);
    const Goal goal{Goal::Kind::AtMost, 1.2};
    context.report.relate("Main tab frame, 200,000-line log", outcomes[1], outcomes[0], goal);
    context.report.relate("Log tab frame, 200,000-line log", outcomes[4], outcomes[2], goal);
    context.report.relate("Log tab frame, 200,000-line log (a full view each)", outcomes[4],
                          outcomes[3], goal);
}

void fontAtlasBenchmark(Context& context) {
    std::map<std::string, std::map<std::string, std::string>> last;
    const auto atlas = [&](const std::string& ranges) {
        const Command command{
            {context.programs.screenChild, "atlas", ranges, context.programs.sources + "/src"}};
        return [command, ranges, &last] {
            last[ranges] = reported(command);
            return Sample{std::stod(last[ranges].at("build_seconds")),
                          std::stol(last[ranges].at("memory_kib"))};
        };
    };
    const auto outcomes = interleave(
        {{"full Chinese ranges", nullptr, atlas("full")}, {"used glyphs", nullptr, atlas("used")}},
        context.rounds);
    const char* ranges[] = {"full", "used"};
    const char* what[] = {"Font atlas, the full Chinese ranges (as shipped)",
                          "Font atlas, only the glyphs the program's texts use"};
    for (int i = 0; i < 2; ++i) {
        const auto& values = last[ranges[i]];
        context.report.figure(
            what[i], seconds(outcomes[i].seconds) + " to build, " + mebibytes(outcomes[i].peakKiB),
            values.at("glyphs") + " glyphs, " + values.at("texture") + " RGBA texture");
    }
}

void windowBenchmark(Context& context) {
    test::XSession x;
    if (!x.started()) {
        throw std::runtime_error("Xvfb did not start");
    }
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    const RemoteSource source = repo.source();
    test::SampleGame game(context.programs.window, 0, {});
    const std::string frameFile = context.work + "/frames.txt";
    Command command{
        {game.program()},
        game.folder(),
        {"DISPLAY=" + x.name(), "MESA_SHADER_CACHE_DISABLE=true",
         "LD_PRELOAD=" + context.programs.firstFrameShim, "TERVALIS_BENCH_FRAME_FILE=" + frameFile,
         "TERVALIS_SERVICE_URL=" + source.serviceUrl, "TERVALIS_OWNER=" + source.owner,
         "TERVALIS_REPO=" + source.repo, "TERVALIS_ACCESS_TOKEN=" + source.accessToken,
         "TERVALIS_ARCHIVE_URL=" + source.archiveUrl}};

    Command firstFrames = command;
    firstFrames.environment.push_back("TERVALIS_BENCH_EXIT_AFTER_FRAMES=3");
    const auto outcomes = interleave(
        {{"tervalis", [&] { std::filesystem::remove(frameFile); },
          [&] {
              const long long start = nowNanoseconds();
              const Sample whole = timed(firstFrames);
              const auto drawn = swaps(frameFile);
              if (!drawn) {
                  throw std::runtime_error("the window program drew no frame");
              }
              return Sample{static_cast<double>(drawn->first - start) / 1e9, whole.peakKiB};
          }}},
        context.rounds);
    context.report.figure("Window: start to first drawn frame", seconds(outcomes[0].seconds),
                          "the real program under Xvfb, Mesa's software renderer");
    context.report.figure("Window: peak memory", mebibytes(outcomes[0].peakKiB),
                          "resident, at the third frame");

    std::filesystem::remove(frameFile);
    Background running(command);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!swaps(frameFile) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!swaps(frameFile)) {
        throw std::runtime_error("the window program drew no frame");
    }
    // The release fetch and the frames that follow the window's first input settle.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    constexpr int kIdleSeconds = 10;
    const double cpuBefore = running.cpuSeconds();
    const long framesBefore = swaps(frameFile)->second;
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const double cpu = running.cpuSeconds() - cpuBefore;
    const long frames = swaps(frameFile)->second - framesBefore;
    running.stop();
    context.report.figure("Window: idle CPU over 10 s", percent(cpu / kIdleSeconds) + " of a core",
                          std::to_string(frames) + " frames drawn");
}

}  // namespace tervalis::bench
