// The terminals' modes with termios. One table holds the former modes of
// every terminal in raw mode, which an ordinary exit() and the one handler
// of the fatal signals give back.
#include "host/base/terminal_modes.h"

#include "host/base/posix/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace host::detail {

namespace {

// The signals that end the program without the exit chain (SIGINT and
// SIGQUIT only where host/base/signals has not taken them for the chain).
constexpr int FatalSignals[] = {SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t FatalSignalCount = std::size(FatalSignals);

struct RawTerminal {
    volatile sig_atomic_t fd = -1;
    termios saved{};
};
// The keyboard and two descriptors for each of the line's four ports.
RawTerminal rawTerminals[9];

struct sigaction formerActions[FatalSignalCount];

void RestoreAll() {
    for (RawTerminal& t : rawTerminals) {
        if (t.fd >= 0) {
            tcsetattr(t.fd, TCSANOW, &t.saved);
        }
    }
}

void OnFatalSignal(int sig) {
    RestoreAll();
    for (std::size_t i = 0; i < FatalSignalCount; ++i) {
        if (FatalSignals[i] == sig) {
            sigaction(sig, &formerActions[i], nullptr);
        }
    }
    raise(sig); // delivered with its former action when this handler returns
}

void GuardRawModes() {
    // Armed once per process: a process forked from an armed one (a test's
    // child, say) may have given the signals other actions since.
    static pid_t guardedBy = 0;
    if (guardedBy == getpid()) {
        return;
    }
    if (guardedBy == 0) {
        std::atexit(RestoreAll); // inherited by a forked process
    }
    guardedBy = getpid();
    for (std::size_t i = 0; i < FatalSignalCount; ++i) {
        sigaction(FatalSignals[i], nullptr, &formerActions[i]);
        if (formerActions[i].sa_handler == SIG_IGN) {
            continue; // the host has it ignored: it stays so
        }
        if (EndsThroughTheChain(FatalSignals[i])) {
            continue; // the exit chain gives the modes back
        }
        struct sigaction sa {};
        sa.sa_handler = OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(FatalSignals[i], &sa, nullptr);
    }
}

RawTerminal* Entry(int fd) {
    for (RawTerminal& t : rawTerminals) {
        if (t.fd == fd) {
            return &t;
        }
    }
    return nullptr;
}

// Turns `modes` into the run's raw modes. `outputProcessing` keeps the
// output side as it was (a keyboard whose terminal also shows the local
// copy); without it bytes go out exactly as written (a caller's line).
void MakeRaw(termios& modes, bool outputProcessing) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IUCLC | IXON | IXANY | IMAXBEL);
    if (!outputProcessing) {
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    }
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
}

// Sets `raw` on the terminal `fd`, whose modes are `saved` now; false when
// the terminal does not take them.
bool SetRawModes(int fd, const termios& saved, const termios& raw) {
    GuardRawModes();
    RawTerminal* t = Entry(fd);
    if (t == nullptr) {
        t = Entry(-1);
    }
    if (t != nullptr) {
        // Entered before the modes change, so a signal between the two still
        // finds them.
        t->saved = saved;
        t->fd = fd;
    }
    int r;
    do {
        r = tcsetattr(fd, TCSANOW, &raw);
    } while (r != 0 && errno == EINTR);
    if (r != 0 && t != nullptr) {
        t->fd = -1;
    }
    return r == 0;
}

} // namespace

void MakeTerminalRaw(Device& d, RawFor use) {
    int fd = static_cast<int>(d.handle);
    termios saved{};
    if (!d.IsOpen() || d.rawSet || d.kind != DeviceKind::Terminal || tcgetattr(fd, &saved) != 0) {
        return;
    }
    termios raw = saved;
    MakeRaw(raw, use == RawFor::Keyboard);
    if (use == RawFor::Keyboard) {
        // No flow control of the keyboard's: its terminal, which also shows
        // the local copy, is never sent a stop byte however many keys wait.
        raw.c_iflag &= ~static_cast<tcflag_t>(IXOFF);
    }
    d.rawSet = SetRawModes(fd, saved, raw);
}

void RestoreTerminal(Device& d) {
    if (!d.rawSet) {
        return;
    }
    d.rawSet = false;
    int fd = static_cast<int>(d.handle);
    if (RawTerminal* t = Entry(fd); t != nullptr && fd >= 0) {
        t->fd = -1;
        tcsetattr(fd, TCSANOW, &t->saved);
    }
}

} // namespace host::detail
