// tervalis-bench-digests FILE: the MD5 and the SHA-256 of FILE taken together
// as a download run takes them: the bytes come in 128 KiB pieces on this
// thread, each digest is taken on a thread of its own. Prints both texts.

#include <cstdio>
#include <iostream>

#include "platform/platform.h"
#include "state/package_digests.h"

using namespace tervalis;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tervalis-bench-digests FILE\n";
        return 2;
    }
    std::FILE* file = platform::openForReading(argv[1]);
    if (file == nullptr) {
        std::cerr << "tervalis-bench-digests: cannot open " << argv[1] << "\n";
        return 1;
    }
    const auto digested = digestOpenFile(file, true);
    std::fclose(file);
    if (!digested) {
        std::cerr << "tervalis-bench-digests: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::cout << digested->md5 << " " << digested->sha256 << "\n";
    return 0;
}
