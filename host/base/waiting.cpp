#include "host/base/waiting.h"

#include "host/base/signals.h"

#include <cstddef>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace host {

namespace {

constexpr int SlotCount = 3;
// Entries for all sources and the signal pipe.
constexpr int MaxEntries = 16;

const detail::WaitSource* sources[SlotCount] = {nullptr, nullptr, nullptr};
void (*roomWaitHook)() = nullptr;

int EntriesTaken() {
    int n = 2; // the signal pipe and one descriptor of a waiter's own
    for (const detail::WaitSource* s : sources) {
        n += s != nullptr ? s->MaxEntries : 0;
    }
    return n;
}

} // namespace

void SetRoomWaitHook(void (*hook)()) {
    roomWaitHook = hook;
}

namespace detail {
void (*RoomWaitHook())() {
    return roomWaitHook;
}

void SetWaitSource(WaitSlot slot, const WaitSource& source) {
    sources[static_cast<std::size_t>(slot)] = &source;
    if (EntriesTaken() > MaxEntries) {
        std::abort(); // a source larger than the poll: a fault of the host itself
    }
}
void JoinTheHost(WaitSlot slot, const WaitSource& source, Release which, void (*release)()) {
    SetWaitSource(slot, source);
    SetRelease(which, release);
}

} // namespace detail

namespace {

// The one poll: every source's entries, the signal pipe and, where `own`
// names one, a descriptor of the waiter's own, whose events come back.
short Wait(unsigned what, int timeoutMs, int own, short ownEvents) {
    CheckHangup();
    pollfd fds[MaxEntries]{};
    int first[SlotCount] = {};
    int count[SlotCount] = {};
    int n = 0;
    for (int s = 0; s < SlotCount; ++s) {
        first[s] = n;
        if (sources[s] != nullptr) {
            count[s] = sources[s]->Setup(fds + n, what, timeoutMs);
            n += count[s];
        }
    }
    int sigAt = -1;
    if (int fd = detail::SignalPollFd(); fd >= 0) {
        fds[n] = pollfd{fd, POLLIN, 0};
        sigAt = n++;
    }
    int ownAt = -1;
    if (own >= 0) {
        fds[n] = pollfd{own, ownEvents, 0};
        ownAt = n++;
    }
    int r = poll(fds, static_cast<nfds_t>(n), timeoutMs);
    if (r < 0) {
        CheckHangup();
        return 0; // EINTR: the caller looks again
    }
    if (sigAt >= 0 && (fds[sigAt].revents & POLLIN)) {
        char drain[16];
        while (read(fds[sigAt].fd, drain, sizeof drain) > 0) {
        }
    }
    for (int s = 0; s < SlotCount; ++s) {
        if (sources[s] != nullptr) {
            sources[s]->Done(fds + first[s], count[s]);
        }
    }
    CheckHangup();
    return ownAt >= 0 ? fds[ownAt].revents : 0;
}

} // namespace

void WaitForEvents(unsigned what, int timeoutMs) {
    (void)Wait(what, timeoutMs, -1, 0);
}

namespace detail {
short WaitForDescriptor(int fd, short events, int timeoutMs) {
    return Wait(0, timeoutMs, fd, events);
}
} // namespace detail

} // namespace host
