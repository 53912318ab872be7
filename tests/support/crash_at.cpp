// Linked only into the test build of the command line: TERVALIS_TEST_CRASH_AT
// = "POINT:N" ends the process with exit code 99 the Nth time it reaches
// POINT (change, journal-write or rollback-step), as a kill or a power cut
// would end it there.

#include <atomic>
#include <cstdlib>
#include <string>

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

const bool g_installed = [] {
    const char* setting = std::getenv("TERVALIS_TEST_CRASH_AT");
    if (setting == nullptr) {
        return false;
    }
    const std::string text = setting;
    const auto colon = text.find(':');
    const std::string name = text.substr(0, colon);
    if (colon == std::string::npos ||
        (name != "change" && name != "journal-write" && name != "rollback-step")) {
        return false;
    }
    g_point = name == "change"          ? CrashPoint::Change
              : name == "journal-write" ? CrashPoint::JournalWrite
                                        : CrashPoint::RollbackStep;
    g_remaining = std::strtol(text.c_str() + colon + 1, nullptr, 10);
    setCrashHook(crashHere);
    return true;
}();

}  // namespace
}  // namespace tervalis
