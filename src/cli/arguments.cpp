/*
 * Sorts command-line words into switches and valued options by the two sets the caller passes,
 * stopping at the first word that fits neither.
 */
#include "cli/arguments.h"

namespace tervalis::cli {

std::optional<std::string> Arguments::value(const std::string& name) const {
    const auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::optional<Arguments> parseArguments(const std::vector<std::string>& words,
                                        const std::set<std::string>& valueOptions,
                                        const std::set<std::string>& switchOptions,
                                        std::string& error) {
    Arguments arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A name in both sets counts as a switch.
        if (switchOptions.count(word) != 0) {
            arguments.switches.insert(word);
        } else if (valueOptions.count(word) != 0) {
            if (i + 1 >= words.size()) {
                error = word + " needs a value";
                return std::nullopt;
            }
            // The next word is taken whatever it looks like, even another option's name, and the
            // loop then skips it; a repeated option keeps its last value.
            arguments.values[word] = words[++i];
        } else {
            error = "unexpected '" + word + "'";
            return std::nullopt;
        }
    }
    return arguments;
}

}  // namespace tervalis::cli
