#pragma once

#include "shell/job_faults.h"

namespace tervalis {

// The faults the command line's jobs meet. Only the test build of the command
// line sets them, before main; the program players run leaves them empty.
inline JobFaults& jobFaultHook() {
    static JobFaults faults;
    return faults;
}

}  // namespace tervalis
