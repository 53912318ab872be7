// loadSettings on arbitrary install.ini bytes, then saveSettings, then a second
// load into a fresh state. The player's own lines survive: every plain
// "key = value" line of the input (the last one of a key) is in the saved file
// with its value, or the save refuses and leaves the file byte for byte. Both
// loads give the same options and ticks.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "sandbox.h"
#include "state/file_basics.h"
#include "state/settings.h"
#include "state/settings_text.h"

namespace {

using namespace tervalis;

// Small, so that inputs over the limit are tried too.
constexpr std::uint64_t kFileLimit = 2048;

std::string options(const AppState& state) {
    std::string text = std::to_string(state.dxMode.load()) + " " +
                       std::to_string(state.d912pxyProfile.load()) + " " +
                       (state.showOrderPuzzle ? "puzzle" : "no-puzzle");
    for (const PluginEntry& row : state.plugins) {
        text += row.selected ? " 1" : " 0";
    }
    return text;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Names are compared without the case of ASCII letters, as the store does.
std::string folded(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

using Lines = std::map<std::pair<std::string, std::string>, std::string>;

// What a player reads in the file: after one UTF-8 signature, lines ended by
// CR LF, LF or CR; "[name]" opens a section, ";" and "#" comment, and any other
// line with a key before its "=" is a plain key = value line. Keys before the
// first section belong to the section without a name.
Lines plainLines(const std::string& text) {
    Lines lines;
    std::string section;
    std::size_t begin = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (begin <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = trimmed(text.substr(begin, end - begin));
        const std::size_t equals = line.find('=');
        if (!line.empty() && line[0] == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string::npos) {
                section = folded(trimmed(line.substr(1, close - 1)));
            }
        } else if (!line.empty() && line[0] != ';' && line[0] != '#' &&
                   equals != std::string::npos && equals > 0) {
            lines[{section, folded(trimmed(line.substr(0, equals)))}] =
                trimmed(line.substr(equals + 1));
        }
        if (end == text.size()) {
            break;
        }
        begin = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// The keys whose values the program writes itself, from its own fields.
std::set<std::pair<std::string, std::string>> programKeys(const AppState& state) {
    std::set<std::pair<std::string, std::string>> keys = {
        {"general", "dx11模式"}, {"general", "d912pxy_配置"}, {"general", "首次使用"}};
    for (const PluginEntry& row : state.plugins) {
        keys.insert({"general", folded(row.displayName)});
    }
    return keys;
}

void checkPlayerLinesKept(const std::string& input, const std::string& saved,
                          const AppState& state) {
    const std::optional<std::string> text = settingsText(input);
    if (!text) {
        fuzz::fail("saved over a file whose UTF-16 does not decode");
    }
    const Lines after = plainLines(saved);
    const auto ours = programKeys(state);
    for (const auto& [name, value] : plainLines(*text)) {
        if (ours.count(name) != 0) {
            continue;
        }
        const auto found = after.find(name);
        if (found == after.end()) {
            fuzz::fail("lost key [" + name.first + "] " + name.second);
        }
        if (found->second != value) {
            fuzz::fail("key [" + name.first + "] " + name.second + " was \"" + value +
                       "\", saved as \"" + found->second + "\"");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string game = fuzz::sandbox();
    const std::string input(reinterpret_cast<const char*>(data), size);
    AppState first;
    first.gameDir = game;
    createDirectories(gamePath(first, "\\Installcache"));
    const std::string path = gamePath(first, "\\Installcache\\install.ini");
    fuzz::writeBytes(path, data, size);
    SettingsStore firstStore(kFileLimit);
    const SettingsResult loaded = loadSettings(first, firstStore);
    const SettingsResult saved = saveSettings(first, firstStore);
    if (loaded.ok != saved.ok) {
        fuzz::fail("the load said \"" + loaded.reason + "\", the save \"" + saved.reason + "\"");
    }
    const std::optional<std::string> after = platform::readWholeFile(path, kFileLimit * 4);
    if (!after) {
        fuzz::fail("cannot read the file back");
    }
    if (!saved.ok) {
        if (*after != input) {
            fuzz::fail("a refused save changed the file: " + saved.reason);
        }
        return 0;
    }
    checkPlayerLinesKept(input, *after, first);

    AppState second;
    second.gameDir = game;
    SettingsStore secondStore(kFileLimit * 4);
    const SettingsResult reloaded = loadSettings(second, secondStore);
    if (!reloaded.ok) {
        fuzz::fail("the saved file does not load: " + reloaded.reason);
    }
    if (options(first) != options(second)) {
        fuzz::fail("loaded " + options(first) + ", saved and loaded " + options(second));
    }
    return 0;
}
