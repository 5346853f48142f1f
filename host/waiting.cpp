/*
 * Gathers line, keyboard and signal pipe into one poll, then hands the results back to each part.
 * Hang-ups are checked before and after, so a signal ends the program from here.
 */
#include "host/waiting.h"

#include "host/poll_sources.h"
#include "host/signals.h"

#include <cerrno>
#include <unistd.h>

namespace host {

void WaitForEvents(unsigned what, int timeoutMs) {
    CheckHangup();
    // One entry beyond the line's for the keyboard and one for the signal pipe.
    pollfd fds[detail::LinePollMax + 2]{};
    bool lineReady = false;
    int lineCount = detail::LinePollSetup(fds, (what & WaitLine) != 0, lineReady);
    int n = lineCount;
    int keyAt = -1;
    int sigAt = -1;
    if ((what & WaitKeyboard) && detail::KeyboardPollSetup(fds[n])) {
        keyAt = n++;
    }
    if (int fd = detail::SignalPollFd(); fd >= 0) {
        fds[n].fd = fd;
        fds[n].events = POLLIN;
        sigAt = n++;
    }
    int r = poll(fds, static_cast<nfds_t>(n), lineReady ? 0 : timeoutMs);
    if (r < 0) {
        CheckHangup();
        return; // EINTR: the caller looks again
    }
    if (sigAt >= 0 && (fds[sigAt].revents & POLLIN)) {
        char drain[16];
        // Emptied until read fails on the non-blocking pipe; a byte left behind would end every
        // later poll at once.
        while (read(fds[sigAt].fd, drain, sizeof drain) > 0) {
        }
    }
    detail::LinePollDone(fds, lineCount);
    if (keyAt >= 0) {
        detail::KeyboardPollDone(fds[keyAt]);
    }
    CheckHangup();
}

} // namespace host
