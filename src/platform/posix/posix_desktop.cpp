#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/desktop.h"

namespace tervalis::platform {

namespace {

bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

// Two forks: the browser launcher belongs to init at once, so no child of ours
// lingers unreaped, and the caller never waits for the browser.
bool openUrl(const std::string& url) {
    if (!isWebAddress(url)) {
        return false;
    }
    std::string program = "xdg-open";
    std::string argument = url;
    char* const argv[] = {program.data(), argument.data(), nullptr};
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        if (::fork() == 0) {
            ::execvp(argv[0], argv);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

bool hasSystemMessageBoxes() {
    return false;
}

void endProcess(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace tervalis::platform
