// Preloaded into the window program: after each glfwSwapBuffers it writes the
// monotonic time of the first swap and the number of swaps so far to
// $TERVALIS_BENCH_FRAME_FILE, and ends the program once
// $TERVALIS_BENCH_EXIT_AFTER_FRAMES swaps were made.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

struct GLFWwindow;

extern "C" void glfwSwapBuffers(GLFWwindow* window) {
    using Swap = void (*)(GLFWwindow*);
    static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
    static long long first = 0;
    static long frames = 0;
    real(window);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (frames++ == 0) {
        first = now.tv_sec * 1000000000LL + now.tv_nsec;
    }
    if (const char* path = std::getenv("TERVALIS_BENCH_FRAME_FILE")) {
        char line[64];
        const int size = std::snprintf(line, sizeof line, "%lld %ld\n", first, frames);
        const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            const ssize_t written = write(fd, line, static_cast<std::size_t>(size));
            (void)written;
            close(fd);
        }
    }
    const char* last = std::getenv("TERVALIS_BENCH_EXIT_AFTER_FRAMES");
    if (last != nullptr && frames >= std::atol(last)) {
        _exit(0);
    }
}
