/*
 * Turns SIGHUP and SIGTERM into a flag and a byte in a pipe. The handler does no more than that;
 * the program ends later, when ordinary code calls CheckHangup.
 */
#include "host/signals.h"

#include "host/exit_chain.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

volatile sig_atomic_t hangup = 0;
int pipeFds[2] = {-1, -1};

void OnHangup(int) {
    hangup = 1;
    // The byte wakes a poll even if the signal came just before it began. The pipe is
    // non-blocking, so a full one cannot stall the handler.
    if (pipeFds[1] >= 0) {
        char b = 1;
        ssize_t ignored = write(pipeFds[1], &b, 1);
        (void)ignored;
    }
}

} // namespace

void InstallSignals() {
    if (pipeFds[0] < 0 && pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnHangup;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

bool HangupPending() {
    return hangup != 0;
}

void CheckHangup() {
    if (hangup != 0 && !Terminating()) {
        Halt(1);
    }
}

namespace detail {
int SignalPollFd() {
    return pipeFds[0];
}
} // namespace detail

} // namespace host
