#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "state/app_state.h"

namespace tervalis {

// The log as the log view draws it: a copy that grows by what was appended since
// the last look, where each line starts, and the width of the widest line, so
// that a frame touches only the new text and the lines it shows.
class LogIndex {
  public:
    // How wide a line is drawn.
    using LineWidth = std::function<float(std::string_view line)>;

    // Takes in what the log gained since the last call; measures each line once,
    // when its end arrives.
    void update(const AppState& state, const LineWidth& width);
    // Complete lines, and an unfinished last one if there is one.
    std::size_t lineCount() const {
        return starts_.back() == text_.size() ? starts_.size() - 1 : starts_.size();
    }
    // Line `index` without its line end.
    std::string_view line(std::size_t index) const;
    // The widest complete line taken in so far.
    float widestLine() const { return widest_; }

  private:
    std::string text_;
    std::vector<std::size_t> starts_{0};
    float widest_ = 0.0f;
};

}  // namespace tervalis
