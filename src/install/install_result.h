#pragma once

#include <string>
#include <vector>

namespace tervalis {

// How an install ended: the items that passed their check, and one entry per
// counted failure, named by the item it belongs to.
struct InstallResult {
    int itemsDone = 0;
    std::vector<std::string> failedItems;

    int failedCount() const { return static_cast<int>(failedItems.size()); }
    void fail(const std::string& item) { failedItems.push_back(item); }
};

}  // namespace tervalis
