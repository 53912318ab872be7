// Tervalis: installs, updates and removes a fixed catalogue of Guild Wars 2
// add-ons. The window program: set-up, the frame loop, shutdown.

#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/screen.h"
#include "app/window.h"
#include "platform/desktop.h"
#include "platform/platform.h"
#include "shell/actions.h"
#include "shell/dialog_queue.h"
#include "shell/log_keeping.h"
#include "shell/recovery.h"
#include "shell/startup_checks.h"
#include "shell/window_closing.h"
#include "state/app_state.h"
#include "state/settings.h"
#include "state/text_escape.h"

using namespace tervalis;

namespace {

// How long the end waits for the jobs once the window has gone: a job asked to
// stop ends at its next step, well within it. One still working past it is cut
// short with the process, as by a crash: the next start puts back its changes.
constexpr std::chrono::milliseconds kJobEndLimit{3000};

void glfwErrorCallback(int error, const char* description) {
    std::fprintf(stderr, "Glfw Error %d: %s\n", error, description);
}

void echoBox(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", escapeForDisplay(caption).c_str(),
                 escapeForDisplay(text).c_str());
}

// The boxes the window draws itself also go to standard error, one line each
// as "CAPTION: TEXT" like the command-line program's: a box nobody sees (on a
// machine without a screen, behind another window) is still on record.
platform::DialogHandler echoedToStandardError(platform::DialogHandler shown) {
    platform::DialogHandler handler;
    handler.message = [shown](const std::string& caption, const std::string& text) {
        echoBox(caption, text);
        shown.message(caption, text);
    };
    handler.askYesNo = [shown](const std::string& caption, const std::string& text) {
        echoBox(caption, text);
        return shown.askYesNo(caption, text);
    };
    handler.messageThen = [shown](const std::string& caption, const std::string& text,
                                  std::function<void()> after) {
        echoBox(caption, text);
        shown.messageThen(caption, text, std::move(after));
    };
    handler.askYesNoThen = [shown](const std::string& caption, const std::string& text,
                                   std::function<void(bool)> then) {
        echoBox(caption, text);
        shown.askYesNoThen(caption, text, std::move(then));
    };
    return handler;
}

}  // namespace

int main(int, char**) {
    // Set-up
    glfwSetErrorCallback(glfwErrorCallback);
    if (!glfwInit()) {
        return 1;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);

    AppState state;
    SettingsStore settings;
    // Where the system has no message boxes of its own, the window draws them.
    DialogQueue dialogs;
    if (!platform::hasSystemMessageBoxes()) {
        platform::setDialogHandler(echoedToStandardError(dialogs.handler()));
    }
    const std::optional<int> refused = runStartupChecks(state, platform::moduleDirectory());
    if (refused && !dialogs.front()) {
        return *refused;
    }

    GLFWwindow* window = app::createWindow();
    if (window == nullptr) {
        return 1;
    }
    app::createImGui(window, [&state](const std::string& line) { appendLog(state, line); });
    app::FramePacer pacer;
    SettledButtons boxButtons;
    if (refused) {
        // The refusal's box is the window's own: the program ends once it is closed.
        while (!glfwWindowShouldClose(window) && dialogs.front()) {
            app::renderFrame(window, [&] {
                app::drawDialogs(dialogs, boxButtons, std::chrono::steady_clock::now());
            });
            pacer.wait(false);
        }
        app::destroyImGui();
        glfwDestroyWindow(window);
        glfwTerminate();
        return *refused;
    }

    checkVcRuntime(state);
    warnIfVcRuntimeTooOld(state);
    const RemoteSource source = remoteSourceFromSettings();
    // The date gate's close ends the program without saving the settings.
    std::optional<int> ended;
    app::Screen screen{state, settings, source, platform::openUrl,
                       [&ended](int code) { ended = code; }};
    // A run cut short last time is put back before anything else touches the
    // folder; the check after a damaged journal is set aside is the screen's job.
    recoverInterruptedRun(state, [&screen](Job<bool> check) { screen.jobs.setAsideCheck = check; });
    loadSettings(state, settings);
    warnIfGameFolderNotWritable(state);
    keepLogFile(state, source.accessToken);
    screen.jobs.fetch = startReleaseFetch(state, screen.source);

    // Main loop
    WindowClosing closing;
    // A request to end (SIGTERM on Linux) ends the window as a close does,
    // the settings saved; Windows sends a window program none.
    platform::watchInterrupts();
    while (!ended) {
        if (platform::interruption() != 0 && closing.endAsked(screen.jobs)) {
            break;
        }
        if (glfwWindowShouldClose(window)) {
            if (closing.closePressed(screen.jobs)) {
                break;
            }
            glfwSetWindowShouldClose(window, GLFW_FALSE);
        }
        if (closing.stopped(screen.jobs, dialogs)) {
            break;
        }
        if (app::focusRegained()) {
            screen.focusRegained();
        }
        app::renderFrame(window, [&] {
            app::drawPanel(screen);
            app::drawDialogs(dialogs, boxButtons, screen.clock());
        });
        pacer.wait(screen.jobs.anyWorking() || screen.doctor.working() ||
                   dialogs.front().has_value());
    }

    // Shutdown
    app::destroyImGui();
    if (!ended) {
        saveSettings(state, settings);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    if (!endJobs(screen.jobs, screen.doctor, dialogs, kJobEndLimit)) {
        // A job still works with the state: end without destroying it under it.
        platform::endProcess(0);
    }
    return ended.value_or(0);
}
