#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tervalis::cli {

struct Arguments {
    std::map<std::string, std::string> values;
    std::set<std::string> switches;

    bool has(const std::string& name) const { return switches.count(name) != 0; }
    std::optional<std::string> value(const std::string& name) const;
};

// Reads "--name VALUE" options and "--name" switches; an unknown word is an error
// message in `error`.
std::optional<Arguments> parseArguments(const std::vector<std::string>& words,
                                        const std::set<std::string>& valueOptions,
                                        const std::set<std::string>& switchOptions,
                                        std::string& error);

}  // namespace tervalis::cli
