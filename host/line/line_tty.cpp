// Terminal lines: input and output processing off for the run (the raw
// modes of host/base/raw_terminals: no echo, no line editing, no CR/LF
// translation either way, no stripping of the eighth bit, no signal or
// flow-control keys, each byte as it arrives), restored at release. Speed,
// character size, parity and flow control stay as the host set them.
#include "host/line/line_tty.h"

#include "host/base/raw_terminals.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::detail {

void MakeLineRaw(LineFd& f) {
    termios saved{};
    if (f.fd < 0 || f.rawSet || isatty(f.fd) != 1 || tcgetattr(f.fd, &saved) != 0) {
        return;
    }
    termios raw = saved;
    MakeRaw(raw, false);
    f.rawSet = SetRawModes(f.fd, saved, raw);
}

void RestoreLineModes(LineFd& f) {
    if (!f.rawSet) {
        return;
    }
    // At once: output still queued for a line whose caller has gone must
    // not hold up the exit.
    RestoreModes(f.fd);
    f.rawSet = false;
}

const char* OpenTtyPath(LineFd& f, const std::string& path) {
    constexpr const char* NotATerminal = "not a terminal device";
    f = LineFd{};
    // Anything but a terminal (a file, above all) is never opened for
    // writing: the caller's bytes would go into it and its bytes be keys.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return "cannot open";
    }
    if (!S_ISCHR(st.st_mode)) {
        return NotATerminal;
    }
    // O_NONBLOCK: the open must not wait for a carrier, and the descriptor
    // is our own, so it may stay non-blocking.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return "cannot open";
    }
    if (isatty(fd) != 1) {
        close(fd); // a device that is no terminal (/dev/null, say)
        return NotATerminal;
    }
    f.fd = fd;
    f.owned = true;
    f.nonBlocking = true;
    MakeLineRaw(f);
    return nullptr;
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
