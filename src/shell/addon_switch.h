#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/job.h"
#include "state/app_state.h"
#include "state/game_folder_lock.h"

namespace tervalis {

// After a game update the add-ons may crash the game until they catch up: the
// switch moves the loader's entry files aside into the cache folder and back,
// each way one journaled run under the game folder's lock, which a crash puts
// back and the undo undoes. The add-ons are switched off while the switch
// folder holds an entry file.
bool addonsSwitchedOff(const AppState& state);

inline constexpr const char* kSwitchOffLabel = "停用插件";
inline constexpr const char* kSwitchOnLabel = "启用插件";
inline constexpr const char* kSwitchOffTooltip =
    "游戏更新后闪退时使用:把插件加载文件移到Installcache\\switched-off\r\n"
    "addons目录不动,插件的设置都会保留";
inline constexpr const char* kSwitchOnTooltip =
    "把停用时移走的插件加载文件原样放回,插件不会更新\r\n"
    "插件显示已停用·可更新时,请点击安装/更新插件,它会更新插件并重新启用";
inline constexpr const char* kNothingToSwitchOffTooltip =
    "游戏目录和bin64中没有插件加载文件(d3d9.dll、dxgi.dll、d3d11.dll),无需停用";

// The button's caption follows the state, looked at once a frame
// (addonsSwitchedOff).
const char* switchLabel(bool switchedOff);
const char* switchTooltip(bool switchedOff);

// What the folder holds for the switch, looked at once a frame.
struct SwitchLook {
    bool switchedOff = false;
    bool entryFilesInPlace = false;
    // There are add-ons to switch off, or switched off to switch on.
    bool somethingToSwitch() const { return switchedOff || entryFilesInPlace; }
};
SwitchLook lookAtTheSwitch(const std::string& gameDir);

// The switch button as the screen draws it this frame.
struct SwitchButtonView {
    bool shown = false;
    // With nothing to switch off it stands disabled, its tooltip saying why.
    bool enabled = false;
    const char* label = kSwitchOffLabel;
    const char* tooltip = kSwitchOffTooltip;
};
// Beside the action buttons while nothing runs; beside the date gate's while
// there are add-ons to switch off or on: it installs nothing, so the gate's
// reason does not hold it back, and the game's notice points at it.
SwitchButtonView switchButtonView(const AppState& state, const SwitchLook& look, bool working,
                                  bool dateGate);

enum class SwitchOutcomeKind { Done, NothingToMove, Refused, Failed, Stopped };

// Switches off (`on` false) or on as a job; nothing when another run holds the
// game folder or a folder it writes leads out of it (`refusal` says why).
std::optional<Job<SwitchOutcomeKind>> startAddonSwitch(AppState& state, bool on,
                                                       LockRefusal* refusal = nullptr);
// The question the button asks now, and its caption.
const char* switchCaption(const AppState& state);
std::string switchQuestion(const AppState& state);
// The button: asks first (saying when the last run's undo goes with it), then
// the switch as a job.
void askToSwitchAddons(AppState& state,
                       const std::function<void(Job<SwitchOutcomeKind> job)>& started);

}  // namespace tervalis
