// The one wait is one poll: the devices' descriptors and the read end of
// the pipe the stop signals write to.
#include "host/base/system_wait.h"

#include "host/base/posix/poll_events.h"
#include "host/base/posix/stop_signals.h"

#include <poll.h>
#include <unistd.h>

namespace host::detail {

namespace {
// As many as the wait gathers (host/base/waiting), and the signal pipe.
constexpr int MostEntries = 17;
} // namespace

bool SystemWait(WaitEntry* entries, int count, int timeoutMs) {
    pollfd fds[MostEntries]{};
    int n = 0;
    for (; n < count && n < MostEntries - 1; ++n) {
        fds[n] = pollfd{static_cast<int>(entries[n].device->handle),
                        PollEventsOf(*entries[n].device, entries[n].want), 0};
    }
    int sigAt = -1;
    if (int fd = SignalPipeFd(); fd >= 0) {
        fds[n] = pollfd{fd, POLLIN, 0};
        sigAt = n++;
    }
    if (poll(fds, static_cast<nfds_t>(n), timeoutMs) < 0) {
        return false; // EINTR
    }
    if (sigAt >= 0 && (fds[sigAt].revents & POLLIN)) {
        char drain[16];
        while (read(fds[sigAt].fd, drain, sizeof drain) > 0) {
        }
    }
    for (int k = 0; k < count && k < MostEntries - 1; ++k) {
        entries[k].got = EventsOfPoll(fds[k].revents);
    }
    return true;
}

} // namespace host::detail
