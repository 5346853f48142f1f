// Waiting for a program the tests started: the child reaped by a deadline
// (killed at it), and its wait status as the exit code a host sees.
#pragma once

#include <chrono>
#include <csignal>
#include <sys/wait.h>

namespace harness {

// Waits for `pid` until `deadline`, calling pump() between looks so its
// output keeps flowing; at the deadline the child is killed. True with
// `status` set when it ended by itself.
template <class PumpFn>
bool ReapBy(int pid, int& status, std::chrono::steady_clock::time_point deadline, PumpFn pump) {
    for (;;) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            status = st;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return false;
        }
        pump();
    }
}

// The exit code (128 + n for a signal, -1 otherwise).
inline int ExitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

} // namespace harness
