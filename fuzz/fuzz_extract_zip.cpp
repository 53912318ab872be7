// extractZip on arbitrary archive bytes, into a fresh root inside a sentinel
// folder that holds nothing else but the archive: anything that appears beside
// the root, and any link anywhere, is an escape.

#include <cstddef>
#include <cstdint>

#include "install/file_ops.h"
#include "install/zip_extract.h"
#include "platform/platform.h"
#include "sandbox.h"
#include "state/file_basics.h"

namespace {

using namespace tervalis;

void checkNoLinks(const std::string& folder) {
    const auto entries = platform::listDirectory(folder);
    if (!entries) {
        return;
    }
    for (const platform::DirEntry& entry : *entries) {
        const std::string path = folder + platform::kSeparator + entry.name;
        if (entry.kind == platform::EntryKind::Link) {
            fuzz::fail("a link was made: " + path);
        }
        if (entry.kind == platform::EntryKind::Directory) {
            checkNoLinks(path);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AppState state;
    const std::string& sentinel = fuzz::sandbox();
    state.gameDir = sentinel;
    const std::string archive = sentinel + platform::kSeparator + "archive.zip";
    const std::string root = sentinel + platform::kSeparator + "root";
    fuzz::writeBytes(archive, data, size);
    createDirectories(root);
    // Small, so that honest large entries do not slow the run down.
    extractZip(state, archive, root, {std::uint64_t{64} << 10});

    const auto top = platform::listDirectory(sentinel);
    for (const platform::DirEntry& entry : top.value_or(std::vector<platform::DirEntry>{})) {
        if (entry.name != "archive.zip" && entry.name != "root") {
            fuzz::fail("written outside the root: " + entry.name);
        }
    }
    checkNoLinks(sentinel);
    deleteTree(state, root);
    return 0;
}
