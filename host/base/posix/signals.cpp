#include "host/base/signals.h"

#include "host/base/posix/stop_signals.h"

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace host {

namespace {

volatile sig_atomic_t hangup = 0;
int pipeFds[2] = {-1, -1};

// The signals that end the program as a hung-up line. SIGINT and SIGQUIT
// come from a host's kill or from a terminal's keys where the door is not
// holding the terminal raw (its keyboard raw mode turns those keys off, so
// the sysop's Ctrl-C is a key); either way the door ends as it does at a
// hang-up, its files put back.
constexpr int EndingSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
bool taken[std::size(EndingSignals)] = {};

void OnHangup(int) {
    hangup = 1;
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
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
        int sig = EndingSignals[i];
        struct sigaction former {};
        sigaction(sig, nullptr, &former);
        bool hostIgnores = former.sa_handler == SIG_IGN && (sig == SIGINT || sig == SIGQUIT);
        if (!hostIgnores) {
            taken[i] = sigaction(sig, &sa, nullptr) == 0;
        }
    }
    // A write to a gone peer is a lost carrier, and a write past the host's
    // file-size limit a disk write error (EFBIG): both fail as calls, and
    // the door ends through the chain.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

bool HangupPending() {
    return hangup != 0;
}

namespace detail {
int SignalPipeFd() {
    return pipeFds[0];
}

bool EndsThroughTheChain(int sig) {
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
        if (EndingSignals[i] == sig) {
            return taken[i];
        }
    }
    return false;
}
} // namespace detail

} // namespace host
