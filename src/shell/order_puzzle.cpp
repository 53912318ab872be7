/*
 * Swaps two words on a drop, ignoring positions outside 0 to 3, and compares the order with the
 * one accepted sentence.
 */
#include "shell/order_puzzle.h"

#include <utility>

namespace tervalis {

void OrderPuzzle::drop(int from, int onto) {
    if (from < 0 || from >= kWords || onto < 0 || onto >= kWords) {
        return;
    }
    std::swap(words_[from], words_[onto]);
}

bool OrderPuzzle::solved() const {
    static const std::array<std::string, kWords> kAccepted = {"我已设置", "游戏为", "窗口全屏",
                                                              "模式"};
    return words_ == kAccepted;
}

}  // namespace tervalis
