#pragma once

#include <optional>
#include <string>

namespace tervalis::cli {

// The overview that `tervalis-cli --help` and a wrong call print.
std::string usageText();
// `tervalis-cli COMMAND --help`: the command's options, an example and the
// exit codes; nothing for an unknown command.
std::optional<std::string> commandHelp(const std::string& command);

}  // namespace tervalis::cli
