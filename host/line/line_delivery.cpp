// A host may stop reading the line the moment the door's process is gone
// (WWIV stops copying a stdio door's pty when its child ends), and a TCP
// connection closed with input unread is reset, which loses what the far
// end has not read yet. So the door does not let go before its last bytes
// are on their way: every wait here is the one wait (host/waiting) but a
// terminal line's drain in the kernel, ends at a hang-up (of the line, or
// a signal), and is bounded. A socket the host handed
// over (fd:N, telnet:N) stays the host's: the kernel delivers what the
// door wrote, and the host decides when the connection closes.
#include "host/line/line_delivery.h"

#include "host/base/clock.h"
#include "host/base/signals.h"
#include "host/base/waiting.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace host::detail {

namespace {

// The most a connection of the door's own is read after its shutdown.
constexpr int ShutdownReadMs = 5000;

// The slave side of a pseudo-terminal: Linux numbers their majors 136 to
// 143, and names them /dev/pts/N as other systems do.
bool IsPseudoTerminal(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        return false;
    }
    unsigned m = major(st.st_rdev);
    char name[64];
    return (m >= 136 && m <= 143) ||
           (ttyname_r(fd, name, sizeof name) == 0 && std::strncmp(name, "/dev/pts/", 9) == 0);
}

// Waits in the one wait until `fd` has one of `events` (or hangs up), a
// hang-up signal comes or `ms` pass; true when `fd` is ready.
bool WaitOn(int fd, short events, int ms) {
    std::int64_t deadline = SteadyMs() + ms;
    while (!HangupPending()) {
        if (WaitForDescriptor(fd, events, ms) != 0) {
            return true;
        }
        ms = static_cast<int>(deadline - SteadyMs());
        if (ms <= 0) {
            return false; // the time is up
        }
    }
    return false;
}

// The far end has what was written once it has closed its side; until then
// what it sends is read and dropped, so the close finds nothing unread.
void ShutDownAndReadToTheEnd(int fd) {
    if (shutdown(fd, SHUT_WR) != 0) {
        return;
    }
    std::int64_t deadline = SteadyMs() + ShutdownReadMs;
    for (;;) {
        auto left = static_cast<int>(deadline - SteadyMs());
        if (left <= 0 || !WaitOn(fd, POLLIN, left)) {
            return;
        }
        char dropped[4096];
        ssize_t n = recv(fd, dropped, sizeof dropped, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            return; // closed (or reset): nothing more will come
        }
    }
}

} // namespace

void DeliverLastBytes(LinePort& port, LineFd& out) {
    if (!port.carrier || HangupPending() || out.fd < 0) {
        return; // the caller has gone: nothing would arrive
    }
    if (port.kind == BindingKind::Tcp) {
        ShutDownAndReadToTheEnd(out.fd);
        return;
    }
    if (isatty(out.fd) != 1) {
        return;
    }
    // A signal ends the drain early (the handler does not restart it).
    tcdrain(out.fd);
    if (IsPseudoTerminal(out.fd) && port.output.takenAtMs() >= 0) {
        auto left = static_cast<int>(port.output.takenAtMs() + PtyLingerMs - SteadyMs());
        if (left > 0) {
            // Only a hang-up (POLLHUP, which needs no event asked for) ends
            // it before its time.
            WaitOn(out.fd, 0, left);
        }
    }
}

} // namespace host::detail
