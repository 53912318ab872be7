#pragma once

#include "remote/release_refusal.h"

namespace tervalis {

// A refused release in words: what failed, and what the player can do about
// it. Chinese for the window, English for the command line; both say the same.
struct RefusalWords {
    const char* what;
    const char* advice;
};
RefusalWords chineseRefusalWords(ReleaseRefusal kind);
RefusalWords englishRefusalWords(ReleaseRefusal kind);

}  // namespace tervalis
