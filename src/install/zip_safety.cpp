#include "install/zip_safety.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace tervalis {

namespace {

// Fixed part of a local file header, before its name and extra field.
constexpr std::uint64_t kLocalHeaderSize = 30;

struct Span {
    std::uint64_t begin;
    std::uint64_t end;
};

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// The bytes of the current entry: its local header, name, extra field and data.
bool entrySpan(unzFile zip, const unz_file_info64& info, Span& span) {
    if (unzOpenCurrentFile2(zip, nullptr, nullptr, 1) != UNZ_OK) {
        return false;
    }
    const std::uint64_t data = unzGetCurrentFileZStreamPos64(zip);
    const int extra = unzGetLocalExtrafield(zip, nullptr, 0);
    unzCloseCurrentFile(zip);
    const std::uint64_t header =
        kLocalHeaderSize + info.size_filename + static_cast<std::uint64_t>(std::max(extra, 0));
    span = {data >= header ? data - header : 0, saturatingAdd(data, info.compressed_size)};
    return true;
}

bool overlaps(std::vector<Span>& spans) {
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].begin < spans[i - 1].end) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool archiveFitsLimits(unzFile zip, const std::string& root, const ExtractLimits& limits) {
    std::vector<Span> spans;
    std::uint64_t total = 0;
    for (int moved = unzGoToFirstFile(zip); moved == UNZ_OK; moved = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        // An entry that cannot be read fails by its own name when its turn comes.
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        total = saturatingAdd(total, info.uncompressed_size);
        Span span{};
        if (entrySpan(zip, info, span)) {
            spans.push_back(span);
        }
    }
    if (total > limits.maxTotalBytes || overlaps(spans)) {
        return false;
    }
    const auto free = platform::freeDiskSpace(root);
    return !free || total <= *free;
}

}  // namespace tervalis
