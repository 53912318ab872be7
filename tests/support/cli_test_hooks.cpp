// Linked only into the test build of the command line, which reads its hooks
// from the environment before main:
//   TERVALIS_TEST_CRASH_AT = "POINT:N" ends the process with exit code 99 the
//     Nth time it reaches POINT (change, journal-write or rollback-step), as a
//     kill or a power cut would end it there;
//   TERVALIS_TEST_NO_PAUSES has the fixed pauses pass at once;
//   TERVALIS_TEST_FAULT = "STEP:bad_alloc" or "STEP:runtime_error" makes a job
//     throw when it reaches STEP (downloads, install, uninstall).

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "cli/job_fault_hook.h"
#include "platform/platform.h"
#include "state/crash_point.h"

namespace tervalis {
namespace {

std::atomic<long> g_remaining{0};
CrashPoint g_point = CrashPoint::Change;

void crashHere(CrashPoint point) {
    if (point == g_point && --g_remaining == 0) {
        std::_Exit(99);
    }
}

void crashFromEnvironment() {
    const char* setting = std::getenv("TERVALIS_TEST_CRASH_AT");
    if (setting == nullptr) {
        return;
    }
    const std::string text = setting;
    const auto colon = text.find(':');
    const std::string name = text.substr(0, colon);
    if (colon == std::string::npos ||
        (name != "change" && name != "journal-write" && name != "rollback-step")) {
        return;
    }
    g_point = name == "change"          ? CrashPoint::Change
              : name == "journal-write" ? CrashPoint::JournalWrite
                                        : CrashPoint::RollbackStep;
    g_remaining = std::strtol(text.c_str() + colon + 1, nullptr, 10);
    setCrashHook(crashHere);
}

void pausesFromEnvironment() {
    if (std::getenv("TERVALIS_TEST_NO_PAUSES") != nullptr) {
        platform::setPauseFunction([](int) {});
    }
}

void faultsFromEnvironment() {
    const char* setting = std::getenv("TERVALIS_TEST_FAULT");
    if (setting == nullptr) {
        return;
    }
    const std::string text = setting;
    const auto colon = text.find(':');
    const std::string step = text.substr(0, colon);
    const bool badAlloc = colon != std::string::npos && text.substr(colon + 1) == "bad_alloc";
    jobFaultHook().atStep = [step, badAlloc](const std::string& reached) {
        if (reached != step) {
            return;
        }
        if (badAlloc) {
            throw std::bad_alloc();
        }
        throw std::runtime_error("injected fault at " + reached);
    };
}

const bool g_installed = [] {
    crashFromEnvironment();
    pausesFromEnvironment();
    faultsFromEnvironment();
    return true;
}();

}  // namespace
}  // namespace tervalis
