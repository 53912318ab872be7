/*
 * Keeps a copy of the log cut into lines; the copy's length is also the offset from which update
 * reads on.
 */
#include "shell/log_index.h"

namespace tervalis {

void LogIndex::update(const AppState& state, const LineWidth& width) {
    const std::string added = state.logFrom(text_.size());
    if (added.empty()) {
        return;
    }
    const std::size_t from = text_.size();
    text_ += added;
    for (std::size_t i = from; i < text_.size(); ++i) {
        if (text_[i] != '\n') {
            continue;
        }
        // The line that ends here is complete: its width no longer changes.
        starts_.push_back(i + 1);
        // The next line's start is already stored, so the finished line is second from last: after
        // "abc\n" the starts are 0 and 4, giving index 0.
        const float lineWidth = width(line(starts_.size() - 2));
        widest_ = lineWidth > widest_ ? lineWidth : widest_;
    }
}

// The view points into the copy and may dangle after the next update.
std::string_view LogIndex::line(std::size_t index) const {
    const std::size_t begin = starts_[index];
    std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : text_.size();
    while (end > begin && (text_[end - 1] == '\n' || text_[end - 1] == '\r')) {
        --end;
    }
    return std::string_view(text_).substr(begin, end - begin);
}

}  // namespace tervalis
