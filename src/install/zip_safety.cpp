/*
 * One pass over the entries gathers a byte span for each located one and the sum of the declared
 * sizes. The archive is then refused when the sum passes the ceiling or two spans cross, and only
 * after that is the system asked for free space.
 */
#include "install/zip_safety.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"

namespace tervalis {

namespace {

struct Span {
    std::uint64_t begin;
    std::uint64_t end;
};

// Stops at the top instead of wrapping, so huge declared sizes cannot add up to a small total:
// UINT64_MAX - 1 plus 5 gives UINT64_MAX.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Sorts the caller's spans by start, after which comparing neighbours is enough. Ends are
// exclusive: 0 to 10 and 10 to 20 only touch.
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

bool archiveFitsLimits(const std::vector<EntryLocation>& entries, const std::string& root,
                       const ExtractLimits& limits) {
    std::vector<Span> spans;
    std::uint64_t total = 0;
    for (const EntryLocation& entry : entries) {
        total = saturatingAdd(total, entry.record.uncompressedSize);
        // Each entry's bytes: its local header, name, extra field and data.
        if (entry.located) {
            spans.push_back({entry.record.headerOffset,
                             saturatingAdd(entry.dataOffset, entry.record.compressedSize)});
        }
    }
    if (total > limits.maxTotalBytes || overlaps(spans)) {
        return false;
    }
    const auto free = platform::freeDiskSpace(root);
    // Free space that cannot be read does not refuse the archive.
    return !free || total <= *free;
}

}  // namespace tervalis
