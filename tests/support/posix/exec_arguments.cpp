/*
 * Copies the words and variables into strings it owns, then builds the null-terminated pointer
 * arrays that exec takes over those strings.
 */
#include "support/posix/exec_arguments.h"

#include <utility>

extern char** environ;

namespace tervalis::test {

namespace {

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

ExecArguments::ExecArguments(std::vector<std::string> command,
                             const std::vector<std::string>& environment)
    : words_(std::move(command)), variables_(environment) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
        variables_.emplace_back(*entry);
    }
    // Pointers are taken last: growing a vector moves its strings, and a short string's characters
    // move with it.
    argv_ = pointers(words_);
    envp_ = pointers(variables_);
}

}  // namespace tervalis::test
