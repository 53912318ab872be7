#pragma once

#include <string>
#include <vector>

namespace tervalis::cli {

// Exit codes: 0 success, 1 failure, 2 wrong call, 3 another install or
// uninstall holds the game folder; the doctor gives 1 when it found a problem
// and 4 when the folder could not be inspected.
inline constexpr int kUsageError = 2;
inline constexpr int kFolderInUse = 3;
inline constexpr int kNotInspected = 4;

int runMd5(const std::vector<std::string>& args);
int runExtract(const std::vector<std::string>& args);
int runFetch(const std::vector<std::string>& args);
int runInstall(const std::vector<std::string>& args);
int runUninstall(const std::vector<std::string>& args);
int runRollback(const std::vector<std::string>& args);
int runDisable(const std::vector<std::string>& args);
int runEnable(const std::vector<std::string>& args);
int runDoctor(const std::vector<std::string>& args);
int runVerify(const std::vector<std::string>& args);

int usageError(const std::string& message);
// Prints "tervalis-cli: MESSAGE" on standard error and gives exit code 1.
int failure(const std::string& message);

}  // namespace tervalis::cli
