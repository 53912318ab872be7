/*
 * Times the command-line program's MD5 and zip extraction against the usual tools. Each benchmark
 * makes its fixture in the work folder, checks once, untimed, that the results agree with those
 * tools, and only then interleaves the contenders. The outcomes are picked by position, so the
 * order of the contenders and the indexes in the reports must change together.
 */
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "benchmarks.h"
#include "fixtures.h"

namespace tervalis::bench {

namespace {

// Counts at every depth. Folders add nothing, so tools may differ in how they treat folder entries
// without changing the count.
std::size_t filesBeneath(const std::string& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

}  // namespace

void emptyFolder(const std::string& path) {
    // A missing path is no error here, so the first use works too. The sync comes last so that it
    // covers the deletion as well as the new folder.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    ::sync();
}

void md5Benchmark(Context& context) {
    const std::string file = context.work + "/md5-256MiB.bin";
    ensureNoiseFile(file, 256 * kMiB);
    const Command ours{{context.programs.cli, "md5", file}};
    const Command both{{context.programs.digestsChild, file}};
    const Command md5sum{{"md5sum", file}};
    const std::string md5 = runToEnd(md5sum).output.substr(0, 32);
    // This also catches a run of the program that fails without printing a digest.
    if (md5 != runToEnd(ours).output.substr(0, 32)) {
        throw std::runtime_error("tervalis-cli md5 and md5sum disagree on " + file);
    }
    const std::string sha256 = runToEnd({{"sha256sum", file}}).output.substr(0, 64);
    // The child prints both digests with a space between: 32 + 1 + 64 = 97 characters, which
    // leaves out the line's end.
    if (runToEnd(both).output.substr(0, 97) != md5 + " " + sha256) {
        throw std::runtime_error("the digests disagree with md5sum and sha256sum on " + file);
    }
    // No preparation is needed, since these commands only read the file.
    const auto outcomes =
        interleave({{"tervalis-cli md5", nullptr, [&] { return timed(ours); }},
                    {"md5sum", nullptr, [&] { return timed(md5sum); }},
                    {"MD5 and SHA-256 together", nullptr, [&] { return timed(both); }}},
                   context.rounds);
    context.report.compare("MD5 of a 256 MiB file", outcomes[0], outcomes[1],
                           Goal{Goal::Kind::AtLeast, 1.0});
    // The SHA-256 runs on a thread beside the MD5 one, so the MD5 alone sets the pace.
    context.report.relate("MD5 and SHA-256 of a 256 MiB file, as a download takes them",
                          outcomes[2], outcomes[1], Goal{Goal::Kind::AtMost, 1.15});
}

void extractBenchmark(Context& context) {
    const std::string archive = context.work + "/package-2000-files.zip";
    ensurePackage(archive, 2000, 200 * kMiB);
    const std::string target = context.work + "/extracted";
    const Command ours{{context.programs.cli, "extract", archive, target}};
    const Command bsdtar{{"bsdtar", "-xf", archive, "-C", target}};
    const Command unzip{{"unzip", "-o", "-q", archive, "-d", target}};
    // Before anything is timed: the files come out byte for byte as bsdtar writes them.
    const std::string reference = context.work + "/extracted-by-bsdtar";
    // Both folders must exist before the extractions, because bsdtar's -C changes into its folder
    // and does not create it.
    emptyFolder(target);
    emptyFolder(reference);
    runToEnd(ours);
    runToEnd({{"bsdtar", "-xf", archive, "-C", reference}});
    // diff exits with 0 only when it finds no difference; a file present on one side alone counts
    // as one.
    if (runToEnd({{"diff", "-r", "-q", target, reference}}).exitCode != 0) {
        throw std::runtime_error("tervalis-cli extract and bsdtar wrote different files");
    }
    std::filesystem::remove_all(reference);
    // The contenders share one target, so it is emptied before every run and none of them
    // overwrites another's files.
    const auto prepare = [&] { emptyFolder(target); };
    std::size_t expected = 0;
    // The first run sets the expected count and every later run, whichever the tool, must match
    // it. If the first writes 2,000 files, a later one that writes 1,999 stops the benchmark. The
    // walk over the files comes after the sample is taken, so it adds nothing to the time.
    const auto checked = [&](const Command& command) {
        const Sample sample = timed(command);
        const std::size_t files = filesBeneath(target);
        if (expected != 0 && files != expected) {
            throw std::runtime_error(command.words[0] + " wrote " + std::to_string(files) +
                                     " files, not " + std::to_string(expected));
        }
        expected = files;
        return sample;
    };
    const auto outcomes =
        interleave({{"tervalis-cli extract", prepare, [&] { return checked(ours); }},
                    {"bsdtar", prepare, [&] { return checked(bsdtar); }},
                    {"unzip", prepare, [&] { return checked(unzip); }}},
                   context.rounds);
    std::filesystem::remove_all(target);
    const std::string what = "Extract 2,000 files, 200 MiB";
    context.report.compare(what, outcomes[0], outcomes[1], Goal{Goal::Kind::AtLeast, 1.6},
                           32 * 1024);
    context.report.compare(what, outcomes[0], outcomes[2], Goal{Goal::Kind::Above, 1.0});
}

}  // namespace tervalis::bench
