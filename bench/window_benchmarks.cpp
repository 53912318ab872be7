#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/sample_game.h"
#include "app/window_size.h"
#include "app/x_session.h"
#include "benchmarks.h"
#include "held_relay.h"
#include "state/build_settings.h"
#include "support/package_repo.h"

namespace tervalis::bench {

namespace {

using Clock = std::chrono::steady_clock;

// How long a window runs for its start and memory figures: long enough for
// whatever it does after its first frame (the release fetch, fonts built on
// a worker) to have happened.
constexpr int kSettleMilliseconds = 3000;
// Frames recorded once a log line with rare characters is on its way.
constexpr std::size_t kLogFrames = 40;
// A frame a player sees as a stall.
constexpr double kStallSeconds = 0.050;
constexpr auto kLimit = std::chrono::seconds(60);
// Characters no text of the program holds, in a file name the manifest names
// and the program refuses, which it writes into its log.
constexpr const char* kRareName = "鱻龘/靐齉.zip";
constexpr const char* kPlainName = "plain/name.zip";

std::map<std::string, std::string> reported(const Command& command) {
    const Finished finished = runToEnd(command);
    if (finished.exitCode != 0) {
        throw std::runtime_error(command.words.at(0) + " failed: " + finished.output);
    }
    auto values = reportedValues(finished.output);
    values["peak_kib"] = std::to_string(finished.peakKiB);
    return values;
}

// One line per swap, as the preloaded frame shim writes them.
struct Frame {
    long long endNs;
    long long workNs;
};

std::vector<Frame> framesIn(const std::string& file) {
    std::ifstream in(file);
    std::vector<Frame> frames;
    Frame frame{};
    while (in >> frame.endNs >> frame.workNs) {
        frames.push_back(frame);
    }
    return frames;
}

// The first `count` frames that ended after `afterNs`, once there are that many.
std::vector<Frame> waitForFrames(const std::string& file, long long afterNs, std::size_t count) {
    const auto deadline = Clock::now() + kLimit;
    for (;;) {
        std::vector<Frame> frames = framesIn(file);
        frames.erase(
            std::remove_if(frames.begin(), frames.end(),
                           [afterNs](const Frame& frame) { return frame.endNs <= afterNs; }),
            frames.end());
        if (frames.size() >= count) {
            frames.resize(count);
            return frames;
        }
        if (Clock::now() >= deadline) {
            throw std::runtime_error("the window drew " + std::to_string(frames.size()) +
                                     " frames, not " + std::to_string(count));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The window titled `title` once it shows; nothing when it has not within the limit.
std::optional<test::XSession::WindowId> waitForWindow(test::XSession& x, const std::string& title) {
    const auto deadline = Clock::now() + kLimit;
    for (;;) {
        if (const auto id = x.findWindow(title)) {
            return id;
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void waitForWindowGone(test::XSession& x, test::XSession::WindowId id) {
    const auto deadline = Clock::now() + kLimit;
    while (x.exists(id)) {
        if (Clock::now() >= deadline) {
            throw std::runtime_error("the window did not close");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

double longestWork(const std::vector<Frame>& frames) {
    long long longest = 0;
    for (const Frame& frame : frames) {
        longest = std::max(longest, frame.workNs);
    }
    return static_cast<double>(longest) / 1e9;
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

// What a window under measurement is given: the display, the frame shim, and
// the package repository's settings when it is Tervalis.
struct WindowSetup {
    test::XSession& x;
    const Context& context;
    std::string frameFile;

    std::vector<std::string> environment() const {
        // Mesa's shader cache would write into the home folder and make later runs cheaper.
        return {"DISPLAY=" + x.name(), "MESA_SHADER_CACHE_DISABLE=true",
                "LD_PRELOAD=" + context.programs.frameShim,
                "TERVALIS_BENCH_FRAME_FILE=" + frameFile};
    }

    Command tervalis(const test::SampleGame& game, const RemoteSource& source,
                     const std::string& serviceUrl) const {
        Command command{{game.program()}, game.folder(), environment()};
        command.environment.insert(
            command.environment.end(),
            {"TERVALIS_SERVICE_URL=" + serviceUrl, "TERVALIS_OWNER=" + source.owner,
             "TERVALIS_REPO=" + source.repo, "TERVALIS_ACCESS_TOKEN=" + source.accessToken,
             "TERVALIS_ARCHIVE_URL=" + source.archiveUrl});
        return command;
    }

    Command bare() const { return {{context.programs.bareWindow}, {}, environment()}; }
};

// The real window against the bare one: start to first frame and peak memory
// over a run of kSettleMilliseconds after it.
void startAndMemory(Context& context, const WindowSetup& setup, const test::SampleGame& game,
                    const RemoteSource& source) {
    std::map<std::string, std::vector<double>> longest;
    const auto started = [&](const std::string& name, Command command) {
        command.environment.push_back("TERVALIS_BENCH_EXIT_AFTER_MS=" +
                                      std::to_string(kSettleMilliseconds));
        return [&, name, command] {
            const Finished run = runToEnd(command);
            const auto frames = framesIn(setup.frameFile);
            if (run.exitCode != 0 || frames.empty()) {
                throw std::runtime_error(name + " drew no frame, exit " +
                                         std::to_string(run.exitCode));
            }
            longest[name].push_back(longestWork({frames.begin() + 1, frames.end()}));
            return Sample{static_cast<double>(frames.front().endNs - run.startedNs) / 1e9,
                          run.peakKiB};
        };
    };
    const auto clear = [&] { std::filesystem::remove(setup.frameFile); };
    const auto outcomes = interleave(
        {{"tervalis", clear, started("tervalis", setup.tervalis(game, source, source.serviceUrl))},
         {"bare window", clear, started("bare window", setup.bare())}},
        context.rounds);
    context.report.relate("Window: start to first drawn frame", outcomes[0], outcomes[1],
                          Goal{Goal::Kind::AtMost, 1.5});
    context.report.relateMemory("Window: peak resident memory, its first 3 s", outcomes[0],
                                outcomes[1], Goal{Goal::Kind::AtMost, 1.5});
    context.report.figure("Window: longest frame after the first, its first 3 s",
                          spread(summarize("", longest["tervalis"], 0)),
                          "the bare window's: " + spread(summarize("", longest["bare window"], 0)));
}

// The real window on its log tab while a log line arrives whose characters
// no text of the program holds, against a line of plain ones: the longest of
// the kLogFrames frames from the moment the line is on its way.
void rareCharacters(Context& context, const WindowSetup& setup, const test::SampleGame& game) {
    const auto tab = reported({{context.programs.screenChild, "tab", "安装日志"}});
    const int tabX = static_cast<int>(std::stod(tab.at("x")));
    const int tabY = static_cast<int>(std::stod(tab.at("y")));
    const int middleX = app::kWindowWidth / 2;
    const int middleY = app::kWindowHeight / 2;

    test::XSession& x = setup.x;
    const auto logFrames = [&](const std::string& name) {
        auto repo = std::make_shared<test::PackageRepo>();
        repo->addStandardPackages();
        repo->addIndexLine(std::string("1 ") + name);
        tools::PackageServer* server = &repo->start();
        return [&, repo, server] {
            // The release record, and with it the line, comes only when the relay opens.
            HeldRelay relay(server->port());
            std::filesystem::remove(setup.frameFile);
            Background window(setup.tervalis(game, repo->source(), relay.url()));
            const auto id = waitForWindow(x, build::kTitle);
            if (!id) {
                throw std::runtime_error("the window did not show");
            }
            waitForFrames(setup.frameFile, 0, 1);
            // The pointer rests over the log view: a tab it is on changes colour.
            x.scroll(*id, middleX, middleY, 0);
            const auto before = x.picture(*id);
            x.click(*id, tabX, tabY);
            x.scroll(*id, middleX, middleY, 0);
            const auto deadline = Clock::now() + kLimit;
            while (x.picture(*id) == before && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (x.picture(*id) == before) {
                throw std::runtime_error("the log tab did not open");
            }
            const int requests = server->releaseRequests();
            const long long released = nowNanoseconds();
            relay.open();
            const auto frames = waitForFrames(setup.frameFile, released, kLogFrames);
            if (server->releaseRequests() == requests) {
                throw std::runtime_error("the window never asked for the release record");
            }
            const Finished run = window.stop();
            waitForWindowGone(x, *id);
            return Sample{longestWork(frames), run.peakKiB};
        };
    };
    const auto outcomes = interleave({{"rare characters", nullptr, logFrames(kRareName)},
                                      {"plain characters", nullptr, logFrames(kPlainName)}},
                                     context.rounds);
    context.report.bound("Window: longest frame after rare characters reach the log", outcomes[0],
                         outcomes[1], Goal{Goal::Kind::AtMost, kStallSeconds});
}

// CPU an idle window costs, with the frames it drew meanwhile.
void idleCpu(Context& context, const WindowSetup& setup, const test::SampleGame& game,
             const RemoteSource& source) {
    std::filesystem::remove(setup.frameFile);
    Background running(setup.tervalis(game, source, source.serviceUrl));
    waitForFrames(setup.frameFile, 0, 1);
    // The release fetch and the frames that follow the window's first input settle.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    constexpr int kIdleSeconds = 10;
    const double cpuBefore = running.cpuSeconds();
    const std::size_t framesBefore = framesIn(setup.frameFile).size();
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const double cpu = running.cpuSeconds() - cpuBefore;
    const std::size_t frames = framesIn(setup.frameFile).size() - framesBefore;
    running.stop();
    context.report.figure("Window: idle CPU over 10 s", percent(cpu / kIdleSeconds) + " of a core",
                          std::to_string(frames) + " frames drawn");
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
        const Command command{{context.programs.screenChild, "atlas", ranges}};
        return [command, ranges, &last] {
            last[ranges] = reported(command);
            return Sample{std::stod(last[ranges].at("build_seconds")),
                          std::stol(last[ranges].at("memory_kib"))};
        };
    };
    const auto outcomes = interleave({{"full Chinese ranges", nullptr, atlas("full")},
                                      {"glyphs at start", nullptr, atlas("start")}},
                                     context.rounds);
    const char* ranges[] = {"full", "start"};
    const char* what[] = {"Font atlas, the full Chinese ranges (built on a worker)",
                          "Font atlas, the glyphs of the program's texts (built at start)"};
    for (int i = 0; i < 2; ++i) {
        const auto& values = last[ranges[i]];
        context.report.figure(
            what[i], seconds(outcomes[i].seconds) + " to build, " + mebibytes(outcomes[i].peakKiB),
            values.at("glyphs") + " glyphs, " + values.at("texture") + " one-channel texture");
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
    const WindowSetup setup{x, context, context.work + "/frames.txt"};
    startAndMemory(context, setup, game, source);
    rareCharacters(context, setup, game);
    idleCpu(context, setup, game, source);
}

}  // namespace tervalis::bench
