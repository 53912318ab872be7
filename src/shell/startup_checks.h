#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "state/app_state.h"

namespace tervalis {

inline constexpr int kStartupRefused = 1;

bool processRunning(const std::vector<std::string>& names);
// Whether a process of one of the names runs.
using ProcessQuery = std::function<bool(const std::vector<std::string>& names)>;

// The refusals and the edition detection that run before the window opens:
// security suite, running game, missing Gw2-64.exe, non-ASCII folder path.
// Records gameDir and overseasClient. Gives the exit code when the program
// must stop (after its message box).
std::optional<int> runStartupChecks(AppState& state, const std::string& folder,
                                    const ProcessQuery& running = processRunning);

// The game's edition by the launcher beside Gw2-64.exe.
enum class ClientEdition { Overseas, WgLauncher, OtherLauncher };
ClientEdition clientEdition(const std::string& gameDir);

// What checkVcRuntime would find, computed without a log line or a flag set:
// NoPrefix when there is no Windows of the game's to look into; `version` is
// the first suitable runtime's version text, or the last one read.
struct VcRuntimeVerdict {
    enum class Kind { Suitable, TooOld, NoPrefix } kind = Kind::NoPrefix;
    std::string version;
};
VcRuntimeVerdict judgeVcRuntime(const std::string& gameDir);

// The DLL's product version, parsed into vcMajor and vcMinor and logged.
std::string readProductVersion(AppState& state, const std::string& dllPath);
// Looks for a runtime DLL of version 14.27 or later; sets vcRuntimeTooOld.
void checkVcRuntime(AppState& state);
// The warning box when checkVcRuntime found no suitable runtime.
void warnIfVcRuntimeTooOld(const AppState& state);
// After the settings load, which makes the cache folder: when it could not be
// made, or this user may not make files in it or in the game folder (a game
// under Program Files run without administrator rights, a folder of another
// user), a log line and a box that name the folder and say what to do; true
// when they were shown. The program goes on.
bool warnIfGameFolderNotWritable(AppState& state);
// The box's text for a folder this user may not write in, and what to do.
std::string notWritableText(const std::string& shownFolder);

}  // namespace tervalis
