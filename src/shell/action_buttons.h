#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "remote/remote_source.h"
#include "shell/running_jobs.h"
#include "state/app_state.h"
#include "state/settings.h"

namespace tervalis {

enum class ActionButton { Install, Troubleshoot, DeleteAddons, Uninstall };

struct ActionButtonSlot {
    ActionButton button;
    const char* label;
    const char* tooltip;  // nullptr: none
    bool sameLine;        // on the line of the button before it
};

// The buttons in drawing order. DX9: install, delete and uninstall share a line;
// DX11 adds the troubleshooting install after install and puts uninstall on a
// line of its own.
std::vector<ActionButtonSlot> actionButtons(std::int32_t dxMode);
// Pressed while the add-ons are switched off, an install asks first: it
// switches them on with the update.
void pressActionButton(ActionButton button, AppState& state, SettingsStore& settings,
                       RunningJobs& jobs);
inline constexpr const char* kInstallWhileOffCaption = "是否更新并启用插件?";
std::string installWhileOffQuestion();

// "删除addons目录": at once, on the calling thread, without asking, but only
// while no other run holds the game folder and no folder beneath addons leads
// out of it (the refusal box then says so).
void deleteAddonsFolder(AppState& state);

enum class RecoveryButton { FetchAgain, OpenRecordPage, ReadLocalRecord };

struct RecoveryButtonSlot {
    RecoveryButton button;
    const char* label;
};

// One per line, below the action area while the last fetch failed. After a
// refused release only the fetch again: the offline route serves a network
// or a token that failed, and the saved record is checked the same way.
std::vector<RecoveryButtonSlot> recoveryButtons(bool releaseRefused);
// The record page opens once the instructions' box is closed, never with the token.
void pressRecoveryButton(RecoveryButton button, AppState& state, const RemoteSource& source,
                         const std::function<bool(const std::string& url)>& openUrl,
                         RunningJobs& jobs);

}  // namespace tervalis
