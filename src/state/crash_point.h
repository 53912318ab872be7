#pragma once

namespace tervalis {

// The instants of a journal's life at which a test build may end the process
// at once, to show that each of them can be recovered from. Nothing in the
// programs players get sets a hook.
enum class CrashPoint {
    // A change to the game folder has been made.
    Change,
    // Half of a batch of journal records has been written.
    JournalWrite,
    // Putting the folder back: one record applied, before or after its mark.
    RollbackStep,
};

using CrashHook = void (*)(CrashPoint point);
void setCrashHook(CrashHook hook);
void reachCrashPoint(CrashPoint point);

}  // namespace tervalis
