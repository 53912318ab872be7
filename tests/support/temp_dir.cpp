/*
 * Makes a randomly named folder under the system's temporary folder and removes it, with its
 * contents, when the object goes.
 */
#include "support/temp_dir.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/platform.h"

namespace tervalis::test {

namespace fs = std::filesystem;

namespace {

// Adds the owner's write permission throughout, as entries cannot be deleted from a read-only
// folder. Links are skipped because the change would reach their targets, which may lie outside.
void makeWritable(const fs::path& root) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_symlink()) {
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, error);
        }
    }
}

}  // namespace

TempDir::TempDir() {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const fs::path candidate = base / ("tervalis-test-" + std::to_string(random()));
        std::error_code error;
        // True only for a folder made by this call; a name already in use gives false and leads to
        // another number.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // Errors go into this variable, as an exception leaving a destructor would end the program.
    std::error_code error;
    makeWritable(path_);
    fs::remove_all(path_, error);
}

std::string TempDir::operator/(const std::string& relative) const {
    std::string native = platform::nativePath(relative);
    // Adds a separator only where one is missing; an empty path gives the folder itself.
    if (!native.empty() && native[0] != platform::kSeparator) {
        native.insert(native.begin(), platform::kSeparator);
    }
    return path_ + native;
}

}  // namespace tervalis::test
