/*
 * Times the download child against curl fetching the same file, with both reading from a package
 * server that runs in the background for the whole benchmark. For each size it takes the expected
 * digests from the served copy, runs the contenders in interleaved rounds, then checks the size of
 * the file left in the cache before it reports. The child's outcome for each size is kept, so that
 * the two peaks can be related once the loop is over.
 */
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "benchmarks.h"
#include "fixtures.h"

namespace tervalis::bench {

void downloadBenchmark(Context& context) {
    struct File {
        std::string name;
        std::uint64_t size;
        std::string label;
        // Also against curl followed by md5sum, the way a careful player checks a download.
        bool againstMd5sum;
    };
    // The order matters: the memory relation after the loop takes the first entry as the small
    // file and the second as the large one.
    const std::vector<File> files = {{"download-100MiB.bin", 100 * kMiB, "100 MiB", false},
                                     {"download-1GiB.bin", 1024 * kMiB, "1 GiB", true}};
    const std::string served = context.work + "/served";
    std::filesystem::create_directories(served);
    std::ofstream index(served + "/index.txt");
    for (std::size_t i = 0; i < files.size(); ++i) {
        ensureNoiseFile(served + "/" + files[i].name, files[i].size);
        index << i << " " << files[i].name << "\n";
    }
    // Closing flushes the index before the server is started on this folder.
    index.close();

    Background server({{context.programs.packageServer, "--root", served}});
    const std::string listening = "listening on ";
    const auto line = server.firstLine(std::chrono::minutes(2));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // What follows the prefix becomes the base of the URLs.
    if (!line || line->rfind(listening, 0) != 0) {
        throw std::runtime_error("the package server did not start");
    }
    const std::string downloads =
        line->substr(listening.size()) + "/tervalis/gw2-addons/releases/download/v1/";
    const std::string game = context.work + "/download-game";
    const std::string received = context.work + "/curl-received";
    std::vector<Outcome> ours;
    for (const File& file : files) {
        const std::string url = downloads + file.name;
        // md5sum prints 32 hex digits before the file name, and sha256sum prints 64.
        const std::string digest =
            runToEnd({{"md5sum", served + "/" + file.name}}).output.substr(0, 32);
        // The manifest names the SHA-256 too, as a signed release does.
        const std::string sha256 =
            runToEnd({{"sha256sum", served + "/" + file.name}}).output.substr(0, 64);
        // The words follow the child's argument order. It parses the size with stoi, so a size
        // must fit an int: 1 GiB is 1,073,741,824, below the limit of 2,147,483,647.
        const Command download{{context.programs.downloadChild, game, file.name, url,
                                std::to_string(file.size), digest, sha256}};
        const std::string target = received + "/" + file.name;
        const Command curl{{"curl", "-s", "-o", target, url}};
        // One contender whose time is the sum of both; the shell's peak
        // memory is the larger of theirs.
        const Command curlThenMd5sum{
            {"sh", "-c", "curl -s -o \"$1\" \"$2\" && md5sum \"$1\"", "sh", target, url}};
        // Without this, a run could find the file the previous round left in the cache and have
        // nothing to transfer.
        const auto emptyCache = [&] { emptyFolder(game + "/Installcache"); };
        const auto emptyReceived = [&] { emptyFolder(received); };
        std::vector<Contender> contenders = {
            {"download and verify", emptyCache, [&] { return timed(download); }},
            {"curl -o", emptyReceived, [&] { return timed(curl); }}};
        if (file.againstMd5sum) {
            contenders.push_back({"curl -o then md5sum", emptyReceived, [&] {
                                      // Run directly rather than through timed, because the
                                      // printed sum is needed to check the digest as well as the
                                      // exit code.
                                      const Finished run = runToEnd(curlThenMd5sum);
                                      if (run.exitCode != 0 || run.output.substr(0, 32) != digest) {
                                          throw std::runtime_error("curl then md5sum failed: " +
                                                                   run.output);
                                      }
                                      return Sample{run.seconds, run.peakKiB};
                                  }});
        }
        auto outcomes = interleave(contenders, context.rounds);
        // The cache is emptied before a run, not after it, so the last round's download is still
        // there to be checked.
        if (std::filesystem::file_size(game + "/Installcache/" + file.name) != file.size) {
            throw std::runtime_error("the download of " + file.name + " is incomplete");
        }
        const std::string what =
            "Download and verify " + file.label + " from the local package server";
        context.report.compare(what, outcomes[0], outcomes[1], Goal{Goal::Kind::AtLeast, 1.0});
        if (file.againstMd5sum) {
            context.report.compare(what, outcomes[0], outcomes[2], Goal{Goal::Kind::AtLeast, 1.3});
        }
        // Renamed only after the comparisons have used the contender's name; the memory relation
        // needs to tell the two sizes apart.
        outcomes[0].name = file.label;
        ours.push_back(outcomes[0]);
    }
    // A body kept in memory would grow with the file; a stream stays flat.
    context.report.relateMemory("Download and verify: peak memory, 1 GiB over 100 MiB", ours[1],
                                ours[0], Goal{Goal::Kind::AtMost, 1.1});
    std::filesystem::remove_all(game);
    std::filesystem::remove_all(received);
}

}  // namespace tervalis::bench
