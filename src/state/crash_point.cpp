/*
 * Keeps one process-wide hook in an atomic and calls it with each point reached, if one is set.
 */
#include "state/crash_point.h"

#include <atomic>

namespace tervalis {

namespace {

std::atomic<CrashHook> g_hook{nullptr};

}  // namespace

void setCrashHook(CrashHook hook) {
    g_hook = hook;
}

void reachCrashPoint(CrashPoint point) {
    if (const CrashHook hook = g_hook.load()) {
        hook(point);
    }
}

}  // namespace tervalis
