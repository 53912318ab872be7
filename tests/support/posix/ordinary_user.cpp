/*
 * Tries the user switch on `true` first, so the folder changes owner only once the switch is known
 * to work.
 */
#include "support/posix/ordinary_user.h"

#include <unistd.h>

#include "support/posix/child_run.h"

namespace tervalis::test {

std::optional<std::string> asOrdinaryUser(const std::string& folder) {
    if (::geteuid() != 0) {
        return std::string();
    }
    const std::string setpriv = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
    if (runShell(setpriv + " true 2>/dev/null").exitCode != 0 ||
        runShell("chown -R nobody:nogroup '" + folder + "'").exitCode != 0) {
        return std::nullopt;
    }
    // The leading space keeps these words apart from whatever the caller puts before them.
    return " " + setpriv;
}

}  // namespace tervalis::test
