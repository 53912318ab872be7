// tervalis-bench-launch REPORT_FD [NAME=VALUE ...] -- PROGRAM [ARGUMENT ...]:
// starts PROGRAM with the variables added and writes "key value" lines on
// REPORT_FD: "pid" once it runs, then, once it ended, "started_ns" (the
// monotonic clock just before the fork), "seconds" (wall time to the reap),
// "cpu_seconds", "peak_kib" and "exit" (128 + the signal when one ended it).
//
// Linux keeps a process's high-water mark of resident memory across exec, so a
// program forked from the benchmark runner reports at least the runner's size
// as its peak. Forked from this small program, it reports its own. Only the C
// library is used, so that this program stays small.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

double secondsOf(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    int separator = 2;
    while (separator < argc && strcmp(argv[separator], "--") != 0) {
        ++separator;
    }
    if (argc < 2 || separator + 1 >= argc) {
        fputs("usage: tervalis-bench-launch REPORT_FD [NAME=VALUE ...] -- PROGRAM [ARGUMENT ...]\n",
              stderr);
        return 2;
    }
    const int report = atoi(argv[1]);
    // The report is the launcher's alone: the program must not hold it open.
    if (fcntl(report, F_SETFD, FD_CLOEXEC) != 0) {
        perror("tervalis-bench-launch: report descriptor");
        return 2;
    }
    for (int i = 2; i < separator; ++i) {
        putenv(argv[i]);
    }
    char** program = argv + separator + 1;

    const long long started = monotonicNanoseconds();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(program[0], program);
        _exit(127);
    }
    if (pid < 0) {
        perror("tervalis-bench-launch: fork");
        return 1;
    }
    dprintf(report, "pid %d\n", static_cast<int>(pid));
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            perror("tervalis-bench-launch: wait4");
            return 1;
        }
    }
    const long long ended = monotonicNanoseconds();
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    dprintf(report, "started_ns %lld\nseconds %.9f\ncpu_seconds %.6f\npeak_kib %ld\nexit %d\n",
            started, static_cast<double>(ended - started) / 1e9,
            secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime), usage.ru_maxrss, exitCode);
    return 0;
}
