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
    };
    const std::vector<File> files = {{"download-100MiB.bin", 100 * kMiB, "100 MiB"},
                                     {"download-1GiB.bin", 1024 * kMiB, "1 GiB"}};
    const std::string served = context.work + "/served";
    std::filesystem::create_directories(served);
    std::ofstream index(served + "/index.txt");
    for (std::size_t i = 0; i < files.size(); ++i) {
        ensureNoiseFile(served + "/" + files[i].name, files[i].size);
        index << i << " " << files[i].name << "\n";
    }
    index.close();

    Background server({{context.programs.packageServer, "--root", served}});
    const std::string listening = "listening on ";
    const auto line = server.firstLine(std::chrono::minutes(2));
    if (!line || line->rfind(listening, 0) != 0) {
        throw std::runtime_error("the package server did not start");
    }
    const std::string downloads =
        line->substr(listening.size()) + "/tervalis/gw2-addons/releases/download/v1/";
    const std::string game = context.work + "/download-game";
    const std::string received = context.work + "/curl-received";
    for (const File& file : files) {
        const std::string url = downloads + file.name;
        const Command ours{
            {context.programs.downloadChild, game, file.name, url, std::to_string(file.size)}};
        const Command curl{{"curl", "-s", "-o", received + "/" + file.name, url}};
        const auto outcomes =
            interleave({{"downloadOne", [&] { emptyFolder(game + "/Installcache"); },
                         [&] { return timed(ours); }},
                        {"curl", [&] { emptyFolder(received); }, [&] { return timed(curl); }}},
                       context.rounds);
        if (std::filesystem::file_size(game + "/Installcache/" + file.name) != file.size) {
            throw std::runtime_error("the download of " + file.name + " is incomplete");
        }
        context.report.compare("Download of " + file.label + " from the local package server",
                               outcomes[0], outcomes[1], Goal{Goal::Kind::AtLeast, 0.95});
    }
    std::filesystem::remove_all(game);
    std::filesystem::remove_all(received);
}

}  // namespace tervalis::bench
