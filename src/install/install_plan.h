#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace tervalis {

// One install as data: every step the run takes, in order. Paths are relative
// to the game folder, written with backslashes; "" is the game folder itself.
//
// The item under way: the steps that can fail (an extraction, a counted
// deletion, a loader file out of place) mark it failing; CheckItem and
// TallyItem close it, and the next step begins a new one.

struct DeleteFileStep {
    std::string path;
    // A file that stays fails the item under way.
    bool counts = false;
};

struct DeleteTreeStep {
    std::string folder;
};

struct MakeFoldersStep {
    std::string folder;
};

// The row's package in the cache folder, extracted.
struct ExtractStep {
    std::size_t row = 0;
    std::string into;
    // Logged when the extraction fails ("" logs nothing).
    std::string failLine;
    // Counted as a failed item at once when the extraction fails ("" counts none).
    std::string failItem;
};

// Renames only when `from` exists and `to` does not.
struct RenameStep {
    std::string from;
    std::string to;
};

// Copies only when `from` exists and `to` does not.
struct CopyStep {
    std::string from;
    std::string to;
};

// A copied loader file is in place only when `target` holds the bytes of
// `source`; a missing `source` passes only when `absentSourcePasses`.
struct SameFileStep {
    std::string source;
    std::string target;
    bool absentSourcePasses = false;
};

// Logs whether the file is there; a missing one counts a failed item.
struct ExpectFileStep {
    std::string path;
    std::string presentLine;
    std::string missingLine;
    std::string failItem;
};

// Closes the item: it passed when nothing failed it and every key file is
// there. With `wait`, the single key file is waited for (each attempt renames
// `renameFrom` to it first, when given).
struct CheckItemStep {
    std::string item;
    std::string passedLine;
    std::string failedLine;
    std::vector<std::string> keyFiles;
    bool wait = false;
    std::string renameFrom;
};

// Closes the item without a line of its own: a failed one is counted.
struct TallyItemStep {
    std::string item;
};

struct PauseStep {
    int milliseconds = 0;
};

struct LogStep {
    std::string text;
};

struct ProgressStep {};

// A yes/no question: Yes takes the `branch` steps that follow, No skips them.
struct QuestionStep {
    std::string title;
    std::string text;
    std::size_t branch = 0;
};

using PlanStep = std::variant<DeleteFileStep, DeleteTreeStep, MakeFoldersStep, ExtractStep,
                              RenameStep, CopyStep, SameFileStep, ExpectFileStep, CheckItemStep,
                              TallyItemStep, PauseStep, LogStep, ProgressStep, QuestionStep>;

struct InstallPlan {
    std::vector<PlanStep> steps;
};

}  // namespace tervalis
