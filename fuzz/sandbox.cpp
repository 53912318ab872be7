#include "sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/platform.h"

namespace tervalis::fuzz {

namespace {

struct Folder {
    Folder() {
        std::random_device random;
        path =
            (std::filesystem::temp_directory_path() / ("tervalis-fuzz-" + std::to_string(random())))
                .string();
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        std::error_code error;
        // The error_code overload reports failure instead of throwing, which matters in a
        // destructor.
        std::filesystem::remove_all(path, error);
    }
    std::string path;
};

}  // namespace

const std::string& sandbox() {
    static const Folder folder;
    return folder.path;
}

void quiet() {
    platform::DialogHandler handler;
    handler.message = [](const std::string&, const std::string&) {};
    handler.askYesNo = [](const std::string&, const std::string&) { return false; };
    platform::setDialogHandler(std::move(handler));
    platform::setPauseFunction([](int) {});
}

void fail(const std::string& what) {
    std::fprintf(stderr, "tervalis fuzz: %s\n", what.c_str());
    std::abort();
}

void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // An empty input passes too: fwrite returns 0, which equals size, and an empty file is left.
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        fail("cannot write " + path);
    }
}

}  // namespace tervalis::fuzz
