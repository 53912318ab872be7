#pragma once

#include <array>
#include <string>

namespace tervalis {

// The first-use puzzle: four words the player drags into the sentence that says
// the game is set to windowed full-screen mode. The order lives as long as the
// process.
class OrderPuzzle {
  public:
    static constexpr int kWords = 4;
    const std::string& word(int position) const { return words_[position]; }
    // The word dragged from `from` dropped on the button at `onto`: the two swap.
    void drop(int from, int onto);
    bool solved() const;

  private:
    std::array<std::string, kWords> words_ = {"模式", "窗口全屏", "我已设置", "游戏为"};
};

}  // namespace tervalis
