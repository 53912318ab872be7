#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "state/app_state.h"

namespace tervalis {

// The log as the log view draws it: a copy that grows by what was appended since
// the last look, and where each line starts, so that a frame touches only the
// new text and the lines it shows.
class LogIndex {
  public:
    // Takes in what the log gained since the last call.
    void update(const AppState& state);
    // Complete lines, and an unfinished last one if there is one.
    std::size_t lineCount() const {
        return starts_.back() == text_.size() ? starts_.size() - 1 : starts_.size();
    }
    // Line `index` without its line end.
    std::string_view line(std::size_t index) const;

  private:
    std::string text_;
    std::vector<std::size_t> starts_{0};
};

}  // namespace tervalis
