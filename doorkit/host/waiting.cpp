/*
 * Waits in one poll for the line, the keyboard and signals, lets each source handle its result,
 * and checks for a hangup before and after. A source with nothing to poll gets no slot.
 */
#include "doorkit/host/waiting.h"

#include "doorkit/host/poll_sources.h"
#include "doorkit/host/signals.h"

#include <cerrno>
#include <unistd.h>

namespace host {

void WaitForEvents(unsigned what, int timeoutMs) {
    CheckHangup();
    pollfd fds[3]{};
    int n = 0;
    int lineAt = -1;
    int keyAt = -1;
    int sigAt = -1;
    if (detail::LinePollSetup(fds[n], (what & WaitLine) != 0)) {
        lineAt = n++;
    }
    if ((what & WaitKeyboard) && detail::KeyboardPollSetup(fds[n])) {
        keyAt = n++;
    }
    if (int fd = detail::SignalPollFd(); fd >= 0) {
        fds[n].fd = fd;
        fds[n].events = POLLIN;
        sigAt = n++;
    }
    int r = poll(fds, static_cast<nfds_t>(n), timeoutMs);
    // An interrupted poll goes on, so the closing hangup check still runs.
    if (r < 0 && errno != EINTR) {
        return;
    }
    if (sigAt >= 0 && (fds[sigAt].revents & POLLIN)) {
        char drain[16];
        // Empties the pipe so that old bytes do not end the next wait. The read end must be
        // non-blocking, or this loop would hang.
        while (read(fds[sigAt].fd, drain, sizeof drain) > 0) {
        }
    }
    if (lineAt >= 0) {
        detail::LinePollDone(fds[lineAt]);
    }
    if (keyAt >= 0) {
        detail::KeyboardPollDone(fds[keyAt]);
    }
    CheckHangup();
}

} // namespace host
