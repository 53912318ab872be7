// Preloaded into a window program. After each glfwSwapBuffers it appends a line
// to $TERVALIS_BENCH_FRAME_FILE: the swap's monotonic time and the frame's
// work, both in nanoseconds. A frame's work is the time since the previous
// swap less what the drawing thread spent waiting in between (GLFW's event
// waits and sleeps): a frame loop that idles is not slow. The first swap at
// least $TERVALIS_BENCH_EXIT_AFTER_MS milliseconds after the first one ends the
// program.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

struct GLFWwindow;

namespace {

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Only the thread that swaps draws; other threads' waits are theirs.
thread_local bool t_drawing = false;
long long g_waited = 0;

// Runs a wait and counts it against the frame when the drawing thread waits.
template <typename Wait>
auto counted(Wait wait) {
    if (!t_drawing) {
        return wait();
    }
    const long long start = monotonicNanoseconds();
    const auto result = wait();
    g_waited += monotonicNanoseconds() - start;
    return result;
}

}  // namespace

extern "C" {

void glfwSwapBuffers(GLFWwindow* window) {
    static const auto swap = real<void (*)(GLFWwindow*)>("glfwSwapBuffers");
    static const char* const path = std::getenv("TERVALIS_BENCH_FRAME_FILE");
    static const int output =
        path != nullptr ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_TRUNC, 0644) : -1;
    static long long first = 0;
    static long long previous = 0;
    swap(window);
    const long long now = monotonicNanoseconds();
    // The first frame's work runs from the program's start, which only the runner knows.
    long long work = 0;
    if (t_drawing) {
        work = now - previous - g_waited;
    } else {
        t_drawing = true;
        first = now;
    }
    previous = now;
    g_waited = 0;
    if (output >= 0) {
        char line[64];
        const int size = std::snprintf(line, sizeof line, "%lld %lld\n", now, work);
        const ssize_t written = write(output, line, static_cast<std::size_t>(size));
        (void)written;
    }
    const char* limit = std::getenv("TERVALIS_BENCH_EXIT_AFTER_MS");
    if (limit != nullptr && now - first >= std::atoll(limit) * 1000000LL) {
        _exit(0);
    }
}

void glfwWaitEvents() {
    static const auto wait = real<void (*)()>("glfwWaitEvents");
    counted([] {
        wait();
        return 0;
    });
}

void glfwWaitEventsTimeout(double timeout) {
    static const auto wait = real<void (*)(double)>("glfwWaitEventsTimeout");
    counted([timeout] {
        wait(timeout);
        return 0;
    });
}

int nanosleep(const timespec* duration, timespec* remaining) {
    static const auto sleep = real<int (*)(const timespec*, timespec*)>("nanosleep");
    return counted([=] { return sleep(duration, remaining); });
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* until, timespec* remaining) {
    static const auto sleep =
        real<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
    return counted([=] { return sleep(clock, flags, until, remaining); });
}

int usleep(useconds_t microseconds) {
    static const auto sleep = real<int (*)(useconds_t)>("usleep");
    return counted([=] { return sleep(microseconds); });
}

}  // extern "C"
