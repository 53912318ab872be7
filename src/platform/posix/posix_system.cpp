#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/pe_version.h"
#include "platform/platform.h"

namespace tervalis::platform {

namespace {

std::string baseName(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names a process goes by: its comm, its executable's base name, and the
// base name of argv[0], which is where Wine puts the Windows program's path.
std::vector<std::string> processNames(const std::string& pid) {
    const std::string base = "/proc/" + pid;
    std::vector<std::string> names;
    std::string comm = readSmallFile(base + "/comm");
    if (!comm.empty() && comm.back() == '\n') {
        comm.pop_back();
    }
    names.push_back(comm);
    char target[PATH_MAX + 1] = {};
    const ssize_t length = ::readlink((base + "/exe").c_str(), target, PATH_MAX);
    if (length > 0) {
        names.push_back(baseName(std::string(target, static_cast<std::size_t>(length))));
    }
    const std::string commandLine = readSmallFile(base + "/cmdline");
    names.push_back(baseName(commandLine.substr(0, commandLine.find('\0'))));
    return names;
}

// Steam's application number of Guild Wars 2: Proton's prefix for the game is
// named by it.
constexpr const char* kSteamAppId = "1284210";

bool isWinePrefix(const std::string& folder) {
    return !folder.empty() && pathExists(folder + "/drive_c");
}

// The Wine prefix the game runs in: the one the player names, Steam's prefix
// for the game in the library that holds the game, or the prefix whose drive_c
// holds the game folder.
std::optional<std::string> winePrefix(const std::string& gameDir) {
    if (const char* named = std::getenv("WINEPREFIX"); named != nullptr && isWinePrefix(named)) {
        return std::string(named);
    }
    const std::string folder = gameDir + "/";
    if (const auto library = folder.rfind("/steamapps/common/"); library != std::string::npos) {
        const std::string proton =
            folder.substr(0, library) + "/steamapps/compatdata/" + kSteamAppId + "/pfx";
        if (isWinePrefix(proton)) {
            return proton;
        }
    }
    if (const auto driveC = folder.rfind("/drive_c/"); driveC != std::string::npos) {
        return folder.substr(0, driveC);
    }
    return std::nullopt;
}

}  // namespace

bool processRunning(const std::vector<std::string>& names) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(proc);
        if (entry == nullptr) {
            break;
        }
        const std::string pid = entry->d_name;
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) {
            continue;
        }
        for (const std::string& candidate : processNames(pid)) {
            for (const std::string& name : names) {
                found = found || (!candidate.empty() && candidate == name);
            }
        }
    }
    ::closedir(proc);
    return found;
}

std::string productVersion(const std::string& dllPath) {
    // A runtime DLL is a few hundred KiB, the game's executable some tens of MiB;
    // a folder or a far larger file has no version.
    const auto bytes = readWholeFile(dllPath, std::uint64_t{256} << 20);
    return bytes ? readPeProductVersion(*bytes) : std::string();
}

std::optional<std::string> systemFilePath(const std::string& gameDir,
                                          const std::string& windowsPath) {
    const std::optional<std::string> prefix = winePrefix(gameDir);
    if (!prefix || windowsPath.rfind("C:\\", 0) != 0) {
        return std::nullopt;
    }
    // Wine keeps the Windows folder in lower case inside drive_c.
    std::string relative = windowsPath.substr(3);
    for (char& c : relative) {
        c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return *prefix + "/drive_c/" + relative;
}

}  // namespace tervalis::platform
