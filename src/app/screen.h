#pragma once

#include <functional>
#include <string>
#include <utility>

#include "remote/remote_source.h"
#include "shell/addon_switch.h"
#include "shell/dialog_queue.h"
#include "shell/doctor_tab.h"
#include "shell/download_pace.h"
#include "shell/fetch_refusal_watch.h"
#include "shell/folder_view_inputs.h"
#include "shell/game_change.h"
#include "shell/log_index.h"
#include "shell/order_puzzle.h"
#include "shell/row_states.h"
#include "shell/running_jobs.h"
#include "shell/settled_buttons.h"
#include "shell/text_wrap.h"
#include "state/app_state.h"
#include "state/settings.h"

namespace tervalis::app {

// Everything the main screen reads and acts on. The screen keeps no state of
// its own beyond the puzzle's word order, the log view's copy of the log, the
// pace of the download under way, the rows' states last judged, whether the
// game was found changed, which fetch's refusal was told, where its buttons
// stood since when and the help text as last wrapped.
struct Screen {
    Screen(AppState& state, SettingsStore& settings, RemoteSource source,
           std::function<bool(const std::string& url)> openUrl,
           std::function<void(int code)> endProgram)
        : state(state),
          settings(settings),
          source(std::move(source)),
          openUrl(std::move(openUrl)),
          endProgram(std::move(endProgram)) {}

    AppState& state;
    SettingsStore& settings;
    RemoteSource source;
    // Opens a web address in the default browser.
    std::function<bool(const std::string& url)> openUrl;
    // Ends the program once the frame is drawn, without saving the settings
    // (the date gate's close button).
    std::function<void(int code)> endProgram;
    OrderPuzzle puzzle;
    LogIndex log;
    DownloadPace pace;
    RowStatesWatch rows;
    GameChangeWatch gameChange;
    // What the pace and the buttons' standing are measured by; tests set their own.
    std::function<DownloadPace::Clock::time_point()> clock = DownloadPace::Clock::now;
    // The first tab's buttons act only once they stand still.
    SettledButtons settled;
    // The switch's files, looked at once a frame.
    SwitchLook switchLook;
    RunningJobs jobs;
    FetchRefusalWatch fetchRefusal;
    // When the check tab's report is stale.
    FolderViewInputs doctorInputs;
    // The check tab's report may find the folder changed: the rows look again.
    DoctorTab doctor{[this] { return doctorReportFor(state, fetchRefusal.refusal()); },
                     [this] { rows.lookAgain(); }};
    WrappedText helpWrap;

    // The window has the focus again: the player may have been at the folder.
    void focusRegained() { rows.lookAgain(); }
};

inline constexpr const char* kLogCopyButton = "复制";
// Where the log is kept as a file, beside the copy button.
inline constexpr const char* kLogFileHint = "也保存在Installcache\\tervalis.log";

// The full-window panel with the main screen, drawn once per frame.
void drawPanel(Screen& screen);

// The areas of the panel, one file each.
void drawSelectionArea(Screen& screen);
void drawActionArea(Screen& screen);
void drawLogTab(Screen& screen);
void drawHelpTab(Screen& screen);
void drawDoctorTab(Screen& screen);

// The front box of the window's own message boxes, as a modal popup; its
// buttons stand in `settled`, drawn at `now`.
void drawDialogs(DialogQueue& dialogs, SettledButtons& settled,
                 SettledButtons::Clock::time_point now);

// ImGui::Button whose press acts only when `settled` says the button stood
// where it is for the settle time before the press began.
bool settledButton(SettledButtons& settled, const char* label);

}  // namespace tervalis::app
