#pragma once

#include <string>
#include <vector>

namespace tervalis::test {

// A command line and an environment (this process's, after the given
// variables) as execve takes them. Built before a fork: the tests' server
// threads may hold locks that a forked child would wait on for ever.
class ExecArguments {
  public:
    ExecArguments(std::vector<std::string> command, const std::vector<std::string>& environment);
    ExecArguments(const ExecArguments&) = delete;
    ExecArguments& operator=(const ExecArguments&) = delete;

    char* const* argv() const { return argv_.data(); }
    char* const* envp() const { return envp_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<std::string> variables_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

}  // namespace tervalis::test
