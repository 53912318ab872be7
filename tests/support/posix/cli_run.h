#pragma once

#include <string>

namespace tervalis::test {

struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the real command-line program, as a player's script would, from
// `workingDir`; `prelude` runs there first and `environment` goes before the
// program's name (variables, or a command such as a user switch that runs it).
// A run that has not ended within the limit is ended and fails the test with
// what it wrote (its boxes on standard error). `program` may be the test build
// that reads its hooks from the environment.
CliRun runCli(const std::string& arguments, const std::string& workingDir,
              const std::string& environment = "", const std::string& prelude = "",
              const char* program = TERVALIS_CLI_PATH);

}  // namespace tervalis::test
