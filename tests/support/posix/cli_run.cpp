/*
 * Builds one shell line from the folder, prelude, environment words, program and arguments, and
 * runs it through runShell. Its pipe carries only standard output, so standard error goes to a
 * file in a temporary folder.
 */
#include "support/posix/cli_run.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/posix/child_run.h"
#include "support/temp_dir.h"

namespace tervalis::test {

CliRun runCli(const std::string& arguments, const std::string& workingDir,
              const std::string& environment, const std::string& prelude, const char* program) {
    TempDir capture;
    const std::string errPath = capture / "\\err";
    const std::string command = "cd '" + workingDir + "' && " + prelude + environment + " '" +
                                program + "' " + arguments + " 2>'" + errPath + "'";
    const ChildOutput run = runShell(command);
    // Exit codes are never negative, so -1 marks a run without one. The file is read before
    // `capture` removes its folder.
    CliRun result{run.exitCode.value_or(-1), run.out, readFile(errPath)};
    if (!run.exitCode) {
        ADD_FAILURE() << "tervalis-cli " << arguments << " did not end within "
                      << kProgramLimit.count() << " s and was ended; its output:\n"
                      << result.out << "\nits standard error:\n"
                      << result.err;
    }
    return result;
}

}  // namespace tervalis::test
