#pragma once

#include <string>

#include "remote/release_refusal.h"

namespace tervalis {

// A refused release in words: what failed, and what the player can do about
// it. Chinese for the window, English for the command line; both say the same.
struct RefusalWords {
    const char* what;
    const char* advice;
    // The file the advice is about, if any: a box shows it on a line of its
    // own, so that no wrap cuts its name.
    const char* file = nullptr;
};
RefusalWords chineseRefusalWords(ReleaseRefusal kind);
RefusalWords englishRefusalWords(ReleaseRefusal kind);
// The advice on one line, naming its file after it.
std::string adviceLine(const RefusalWords& words);

}  // namespace tervalis
