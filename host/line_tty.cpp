// Terminal lines: input and output processing off for the run (no echo, no
// line editing, no CR/LF translation, no stripping of the eighth bit, no
// signal or flow-control keys, each byte as it arrives), restored at
// release. Speed, character size, parity and hardware flow control stay as
// the host set them.
#include "host/fatal_signals.h"
#include "host/line_port.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace host::detail {

namespace {

// Terminals in raw mode for the run, for the fatal signals that end the
// program without the exit chain: they get their modes back first.
struct RawTerminal {
    volatile sig_atomic_t fd = -1;
    termios saved{};
};
RawTerminal rawTerminals[8];

struct sigaction formerActions[FatalSignalCount];

void OnFatalSignal(int sig) {
    for (RawTerminal& t : rawTerminals) {
        if (t.fd >= 0) {
            tcsetattr(t.fd, TCSANOW, &t.saved);
        }
    }
    for (std::size_t i = 0; i < FatalSignalCount; ++i) {
        if (FatalSignals[i] != sig) {
            continue;
        }
        // The handler that was there before (the local keyboard's, say)
        // runs next; else the signal takes its former course.
        const struct sigaction& former = formerActions[i];
        if ((former.sa_flags & SA_SIGINFO) == 0 && former.sa_handler != SIG_DFL &&
            former.sa_handler != SIG_IGN) {
            former.sa_handler(sig);
            return;
        }
        sigaction(sig, &former, nullptr);
        raise(sig);
    }
}

void GuardRawModes() {
    static bool guarded = false;
    if (guarded) {
        return;
    }
    guarded = true;
    CatchFatalSignals(OnFatalSignal, formerActions);
}

void Remember(const LineFd& f) {
    for (RawTerminal& t : rawTerminals) {
        if (t.fd < 0) {
            t.saved = f.saved;
            t.fd = f.fd;
            return;
        }
    }
}

void Forget(const LineFd& f) {
    for (RawTerminal& t : rawTerminals) {
        if (t.fd == f.fd) {
            t.fd = -1;
        }
    }
}

} // namespace

void MakeLineRaw(LineFd& f) {
    if (f.fd < 0 || f.rawSet || isatty(f.fd) != 1) {
        return;
    }
    if (tcgetattr(f.fd, &f.saved) != 0) {
        return;
    }
    termios raw = f.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IUCLC | IXON | IXANY | IMAXBEL);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    int r;
    do {
        r = tcsetattr(f.fd, TCSANOW, &raw);
    } while (r != 0 && errno == EINTR);
    f.rawSet = r == 0;
    if (f.rawSet) {
        GuardRawModes();
        Remember(f);
    }
}

void RestoreLineModes(LineFd& f) {
    if (!f.rawSet) {
        return;
    }
    Forget(f);
    // TCSANOW: output still queued for a line whose caller has gone must
    // not hold up the exit.
    tcsetattr(f.fd, TCSANOW, &f.saved);
    f.rawSet = false;
}

bool OpenTtyPath(LineFd& f, const std::string& path) {
    f = LineFd{};
    // O_NONBLOCK: the open must not wait for a carrier, and the descriptor
    // is our own, so it may stay non-blocking.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    f.fd = fd;
    f.owned = true;
    f.nonBlocking = true;
    MakeLineRaw(f);
    return true;
}

bool HasModemLines(int fd) {
    int bits = 0;
    return fd >= 0 && ioctl(fd, TIOCMGET, &bits) == 0;
}

bool DcdOn(int fd) {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) {
        return true; // no modem lines to tell otherwise
    }
    return (bits & TIOCM_CAR) != 0;
}

} // namespace host::detail
