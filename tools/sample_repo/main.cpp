// tervalis-sample-repo: builds the sample package repository that
// tervalis-package-server serves, from the small text files in the repo.

#include <iostream>
#include <string>

#include "sample_repo.h"

namespace {

const char kUsage[] =
    "Usage: tervalis-sample-repo SOURCE OUTPUT [--gate]\n"
    "Builds one ZIP package per line of SOURCE/index.txt, and the index the local\n"
    "package server reads, into OUTPUT. --gate dates the packages a week ahead,\n"
    "so that the installer asks to wait for that game update.\n";

}  // namespace

// Exits with 2 for wrong arguments, 1 when the build fails and 0 otherwise.
int main(int argc, char** argv) {
    const std::string gate = "--gate";
    // The third argument is read only when there is one; gate is a std::string so that != compares
    // the text, not pointers.
    if (argc < 3 || argc > 4 || (argc == 4 && argv[3] != gate)) {
        std::cerr << kUsage;
        return 2;
    }
    tervalis::tools::SampleOptions options{argv[1], argv[2], std::nullopt};
    if (argc == 4) {
        // On 31 December there is no such date: the warning is printed, and the build goes on with
        // the date from the source's index.
        options.date = tervalis::tools::gateDateAfter(tervalis::platform::today());
        if (!options.date) {
            std::cerr << "tervalis-sample-repo: no later day of this year is left, so no date "
                         "turns the gate on today\n";
        }
    }
    std::string error;
    if (!tervalis::tools::buildSampleRepository(options, error)) {
        std::cerr << "tervalis-sample-repo: " << error << "\n";
        return 1;
    }
    if (options.date) {
        // Months count from 0, hence the added 1.
        std::cout << "sample packages wait for the game update of " << options.date->year << "-"
                  << options.date->month + 1 << "-" << options.date->day
                  << ": the date gate is on\n";
    }
    return 0;
}
